// Carries out what a MIDI message asked for, through the same operations
// the keyboard and the footboard use. Runs in the interface pass with the
// host lock held.
#pragma once

#include "midi/midiAction.h"

struct effectHost;
struct midiControl;
struct sliderDef;

void applyMidiAction(effectHost* host, midiControl* control, const midiAction& action);

// The slider the knob prompt would attach a knob to: the selected slider
// of the selected effect, when both exist; nullptr otherwise.
sliderDef* knobPromptSlider(effectHost* host);
