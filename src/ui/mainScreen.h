// The main screen: status line, queue strip, effect area, message line, key
// legend or prompt, title line.
#pragma once

struct effectHost;

// slidersOnly: redraw just the selected slider line; otherwise erase and
// draw everything, with prompt on the prompt row (nullptr: the key legend).
void drawMainScreen(effectHost* host, const char* prompt, int slidersOnly);
void drawStatusLine(effectHost* host);
