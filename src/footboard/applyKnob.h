// A knob move reaches every slider attached to that knob, in every effect
// of the queue (bypassed ones too). The footboard's knobs step them (x is
// +0.01 or -0.01: one increment, or a hundredth of the range, as the arrow
// keys do); its pedals and MIDI controllers set them (absolute, x from 0 to
// 1 over the slider's range).
#pragma once

struct effectHost;

void applyKnob(effectHost* host, int knob, double x, int absolute);
