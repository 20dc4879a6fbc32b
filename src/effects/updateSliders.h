// Bringing an effect's sliders up to date after their values changed: file
// sliders pick their file, then @slider runs.
#pragma once

#include <string>
#include <vector>

struct effectInstance;

// Bit k of mask names slider k (0 to 7); -1 or 0xff names all of them.
// Ends by running @slider once, whether or not any file slider was named.
void updateSliders(effectInstance* fx, int mask);

// Appends the data files (.wav, .txt, .ogg, .raw) below base/rel to the
// slider's file list, recursing into subdirectories.
void listFileSliderDir(effectInstance* fx, int slider, const std::string& base,
                       const std::string& rel);

// What every caller does after changing slider values or setting a file
// slider's pendingSelection: run a pending @init, update the named sliders,
// run @slider, honour freembuf, and leave nothing pending for the next chunk.
void applySliderChange(effectInstance* fx, int mask);  // bit k: slider k + 1

// Finding the file a typed or remembered name stands for in a file
// slider's list (and the data browser's).

// The entry name stands for, compared without case: the exact name, or the
// name plus one extension; failing that, the entry sharing the longest
// beginning with it (the first of equals). -1 when no entry shares a
// character.
int matchSelection(const std::vector<std::string>& list, const std::string& name);
