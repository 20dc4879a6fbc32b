// How a slider's value reads on the main screen: a file slider by its file
// name, a slider with value names by the name, any other by the number.
#pragma once

#include <string>

struct effectInstance;

// The longest value text a slider line shows.
constexpr int kSliderValueMax = 511;

// The value text of slider k (0..7) of fx: the current file without its
// extension ("ERR!" without one), value name i for value i (+0.0001,
// truncated), else "%f" with the trailing zeros of the fraction dropped down
// to one digit (2 reads 2.0, 0.25 reads 0.25). Empty for k outside 0..7.
std::string formatSliderValue(const effectInstance* fx, int k);

// A range bound as the value prompt shows it: "%f" without trailing zeros
// and without a bare "." (1 reads 1, -24 reads -24, 0.5 reads 0.5).
std::string formatRangeBound(double v);
