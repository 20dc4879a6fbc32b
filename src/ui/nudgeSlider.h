// The arrow keys' step of the selected slider.
#pragma once

struct effectHost;

// Moves the selected slider of the selected effect by delta x its
// stepRange (a file slider by one file), kept within its range when it has
// one, and applies the change. 1 when a value changed, 0 when there is no
// such slider.
int nudgeSlider(effectHost* host, double delta);
