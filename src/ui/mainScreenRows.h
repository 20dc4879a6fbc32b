// The rows and texts of the main screen's effect area that need no
// terminal: effect titles, slider values and processor load figures.
#pragma once

#include <string>
#include <string_view>

#include "ui/screenRow.h"

struct effectHost;
struct effectInstance;

// The first rows of an effect's block in the effect area: its title and,
// when sections failed to compile, the "ERROR IN CODE:" line.

// The colour of the block of effect `index`: the highlight while it is being
// moved, none while it (or the whole queue) is bypassed, else the colours
// of even and odd queue positions in turn.
uiAttr effectBlockAttr(const effectHost* host, int index, bool moving);

// "2. BYPASSING: Echo", with " [delay/echo]" while the strip is hidden; the
// selected effect without sliders is highlighted like a selected slider.
screenRow effectTitleRow(const effectHost* host, int index, int cols, bool moving);

bool hasCodeError(const effectInstance& fx);
// "ERROR IN CODE: init,onblock" naming the sections that failed.
screenRow codeErrorRow(const effectHost* host, const effectInstance& fx, int cols);

// True when slider k exists (it has a name).
bool sliderExists(const effectInstance& fx, int k);

// How a slider's value reads on the main screen: a file slider by its file
// name, a slider with value names by the name, any other by the number.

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

// The processor load figures of the main screen: each effect's share of the
// audio cycle at the right end of its title row, the queue's total at the
// right end of the status line. Below 1% nothing is shown, so a light queue
// looks exactly as it would without them.

// "CPU 12%" for a share of 0.12 of the cycle (rounded to the nearest
// percent), "" below 0.01.
std::string cpuLoadText(double share);
std::string effectLoadText(const effectInstance* fx);  // for its title row
std::string queueLoadText(const effectHost* host);     // for the status line
// Every load text of the main screen in one string, to tell when the
// screen no longer shows what the figures say.
std::string loadTextsSignature(const effectHost* host);

// A row of at most width characters: left, cut where it would reach right,
// and right at the row's end, at least one space between them. With an empty
// right, or a row too narrow for right, a space and one character of left,
// it is left cut to width.
std::string rowWithRightText(std::string_view left, std::string_view right, int width);
