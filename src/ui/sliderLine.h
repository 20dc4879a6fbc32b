// One slider line of the effect area: "    Gain (dB): -6.0", with the
// attached footboard knob shown as "<3>" in the leading blanks.
#pragma once

#include "ui/screenRow.h"

struct effectHost;
struct effectInstance;

struct sliderLine {
  screenRow row;        // drawn from column host->ui->sliderColumn
  int nameLength = 0;   // the value text starts this far into the line
};

// Slider k of fx on a screen `cols` wide: the name part in lineAttr and the
// value text in valueAttr, the rest of the row blanked in lineAttr.
sliderLine sliderLineRow(const effectHost* host, const effectInstance& fx, int k, int cols, uiAttr lineAttr,
                         uiAttr valueAttr);
