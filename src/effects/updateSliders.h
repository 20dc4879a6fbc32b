// Bringing an effect's sliders up to date after their values changed: file
// sliders pick their file, then @slider runs.
#pragma once

#include <string>

struct effectInstance;

// Bit k of mask names slider k (0 to 7); -1 or 0xff names all of them.
// Ends by running @slider once, whether or not any file slider was named.
void updateSliders(effectInstance* fx, int mask);

// Appends the data files (.wav, .txt, .ogg, .raw) below base/rel to the
// slider's file list, recursing into subdirectories.
void listFileSliderDir(effectInstance* fx, int slider, const std::string& base,
                       const std::string& rel);
