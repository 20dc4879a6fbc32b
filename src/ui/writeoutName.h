// W on the main screen and the recording file name prompt
// (modeWriteoutName).
#pragma once

struct effectHost;

// W: stops the recording that runs, or asks for a file name to start one.
// Nothing while writeout is locked.
void writeoutCommand(effectHost* host);
void handleWriteoutNameKey(effectHost* host, int key);
// The main screen with the prompt and the name typed so far.
void drawWriteoutNameScreen(effectHost* host);
