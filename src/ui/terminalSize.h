// The smallest terminal the screens are laid out for. Below it every
// screen gives way to one centred line, and the program runs on until the
// terminal grows again.
#pragma once

class terminalScreen;

constexpr int kMinScreenLines = 8;
constexpr int kMinScreenCols = 40;

bool terminalTooSmall(const terminalScreen& screen);
// Blanks the screen and centres "Terminal too small" on it.
void drawTooSmall(terminalScreen& screen);
