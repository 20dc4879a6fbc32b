// Row 0 of the main screen: the queue's counts, the preset bank and the
// last preset, with the audio's overrun and underrun counters at its right
// end.
#pragma once

#include <string>

#include "ui/screenRow.h"

struct effectHost;

// "2/3 effects active, preset bank A, last preset B3 'desc'" cut to
// cols - 1 characters, on the status colour to the end of the row.
screenRow statusLineRow(const effectHost* host, int cols);

// The audio's overrun and underrun counts, read as the audio threads count
// them: without the host lock.
struct xrunCounts {
  unsigned overruns = 0, underruns = 0;
  bool any() const { return overruns || underruns; }
};
xrunCounts readXrunCounts(const effectHost* host);

// ":2o:0u:", drawn so that it ends at the last column.
std::string xrunCounterText(unsigned overruns, unsigned underruns);
