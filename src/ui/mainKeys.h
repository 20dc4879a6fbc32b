// The commands of the main screen (and the keys that pass through the
// oscilloscope view).
#pragma once

struct effectHost;

void handleMainKey(effectHost* host, int key);
