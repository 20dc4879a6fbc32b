// The interface on its terminal: the first screen once the terminal is up,
// the smallest size the screens are laid out for, a change of size, and
// the interface's clock.
#pragma once

#include <cstdint>

class terminalScreen;
struct effectHost;

// The interface's first screen, once the terminal is up: the last preset is
// restored and the main screen drawn.

// Runs with the host lock held and host->ui->screen set. restoreLastPreset
// false keeps the queue the command line set up.
void uiStart(effectHost* host, bool restoreLastPreset);

// The smallest terminal the screens are laid out for. Below it every
// screen gives way to one centred line, and the program runs on until the
// terminal grows again.

constexpr int kMinScreenLines = 8;
constexpr int kMinScreenCols = 40;

bool terminalTooSmall(const terminalScreen& screen);
// Blanks the screen and centres "Terminal too small" on it.
void drawTooSmall(terminalScreen& screen);

// A terminal that changed size: the current screen is drawn again at the
// new size, with the selection kept in view.

void handleResize(effectHost* host);

// The interface's clock in milliseconds, for the timing rules of the
// keyboard (the ESC delay) and the footboard (bounce and reversal windows).
// Monotonic, so a change of the wall clock never stalls a rule; tests
// install their own clock to control time exactly.

using uiClockFunction = std::int64_t (*)();

std::int64_t uiNowMs();
// nullptr restores the system's monotonic clock.
void setUiClock(uiClockFunction clock);
