// Knobs turning sliders. A knob move reaches every slider attached to that
// knob, in every effect of the queue (bypassed ones too). The footboard's
// knobs step them (x is +0.01 or -0.01: one increment, or a hundredth of the
// range, as the arrow keys do); its pedals and MIDI controllers set them
// (a position, x from 0 to 1 over the slider's range).
#pragma once

struct effectHost;

enum class knobMove { step, position };

void applyKnob(effectHost* host, int knob, double x, knobMove move);

// Where a position (an expression pedal, or a MIDI controller) puts a
// slider: about a thousand steps over the slider's range, each a power of
// ten, so that the values read as plain decimals (0..1 in steps of 0.001,
// 0..100 in steps of 0.1, 0..0.5 in steps of 0.0001).
//
// x from 0 to 1; x at or above 1 gives exactly max, at or below 0 exactly
// min. A reversed range (min above max) runs from min down to max.
double knobPositionValue(double min, double max, double x);
