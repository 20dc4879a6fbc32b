// Starting and ending the terminal interface on the real terminal (curses).
// The passes themselves are uiStep (ui/uiStep.h).
#pragma once

struct effectHost;

// Starts curses, sets up the colours, restores the last preset and draws
// the main screen; nothing when the interface is already up.
void uiInit(effectHost* host);
// Clears the screen and ends curses; nothing when the interface is down.
void uiExit(effectHost* host);
