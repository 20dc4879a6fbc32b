// Starting, stepping and ending the terminal interface (curses).
#pragma once

struct effectHost;

// Starts curses, sets up the colours, restores the last preset and draws
// the main screen; nothing when the interface is already up.
void uiInit(effectHost* host);
// Clears the screen and ends curses; nothing when the interface is down.
void uiExit(effectHost* host);
// One keyboard pass under the host lock: Q quits unless quitting is locked.
void uiStep(effectHost* host, int refresh);
