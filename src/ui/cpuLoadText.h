// The processor load figures of the main screen: each effect's share of the
// audio cycle at the right end of its title row, the queue's total at the
// right end of the status line. Below 1% nothing is shown, so a light queue
// looks exactly as it would without them.
#pragma once

#include <string>
#include <string_view>

struct effectHost;
struct effectInstance;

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
