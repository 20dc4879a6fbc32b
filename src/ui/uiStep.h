// One pass of the interface and the handler of each mode.
#pragma once

struct effectHost;

// Runs with the host lock held for the whole pass (published as
// host->passLock); nothing while the interface is down.
void uiStep(effectHost* host, int refresh);

// Forgets a half-read escape sequence (for tests, which start each case
// from a clean keyboard).
void resetKeyDecoder();

// Which handler takes a key, and which screen is drawn again, in each mode.

// Hands one decoded key to the handler of host->uiMode.
void handleModeKey(effectHost* host, int key);
// Draws the current mode's screen again from scratch (after a terminal
// resize); the main-screen modes keep their prompt.
void redrawCurrentScreen(effectHost* host);

// The modes shown on the main screen: the legend, or the move, value and
// knob prompts.
bool isMainScreenMode(int mode);
// The prompt drawMainScreen needs for the current mode (nullptr: none).
const char* mainScreenPrompt(effectHost* host);
// What a main-screen mode draws over a full redraw: the echo of a value
// being typed, the knob question.
void redrawPromptOverlay(effectHost* host);
