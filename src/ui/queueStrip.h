// The queue strip: a narrow column left of the effect area with the file
// names of the queued effects, scrolled so the selected one stays in view
// (twelve carets on its first row tell that effects lie above).
#pragma once

#include "ui/screenRow.h"

struct effectHost;

// The first queue index the strip shows on a screen of `lines` rows.
int queueStripFirst(const effectHost* host, int lines);
// Strip row r (1 to lines - 3) as host->ui->sliderColumn cells ending in a
// bold "|"; only meaningful when sliderColumn is 3 or more.
screenRow queueStripRow(const effectHost* host, int r, int lines);
