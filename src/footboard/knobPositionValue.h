// Where an absolute knob (an expression pedal, or a MIDI controller) puts a
// slider: about a thousand steps over the slider's range, each a power of
// ten, so that the values read as plain decimals (0..1 in steps of 0.001,
// 0..100 in steps of 0.1, 0..0.5 in steps of 0.0001).
#pragma once

// x from 0 to 1; x at or above 1 gives exactly max, at or below 0 exactly
// min. A reversed range (min above max) runs from min down to max.
double knobPositionValue(double min, double max, double x);
