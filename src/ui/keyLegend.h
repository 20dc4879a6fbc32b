// The key legend on the prompt row of the main screen. Writeout and Quit
// are left out while their locks are on.
#pragma once

#include <array>

#include "ui/screenRow.h"

// colorAttr as the host holds it (entry 1 is the legend's colour).
screenRow keyLegendRow(const std::array<uiAttr, 8>& colorAttr, int noQuit, int noWriteout);
