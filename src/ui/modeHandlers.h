// Which handler takes a key, and which screen is drawn again, in each mode.
#pragma once

struct effectHost;

// Hands one decoded key to the handler of host->uiMode.
void handleModeKey(effectHost* host, int key);
// Draws the current mode's screen again from scratch (after a terminal
// resize); the main-screen modes keep their prompt.
void redrawCurrentScreen(effectHost* host);
