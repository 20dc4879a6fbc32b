// What every caller does after changing slider values or setting a file
// slider's pendingSelection: run a pending @init, update the named sliders,
// run @slider, honour freembuf, and leave nothing pending for the next chunk.
#pragma once

struct effectInstance;

void applySliderChange(effectInstance* fx, int mask);  // bit k: slider k + 1
