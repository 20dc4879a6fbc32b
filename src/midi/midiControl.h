// What MIDI control keeps between interface passes: the controller map and
// where it is stored, the channel listened to, the bank Bank Select last
// picked, and for each input the ring its thread fills and the parser that
// reads it.
#pragma once

#include <string>

#include "midi/midiAction.h"
#include "midi/midiMap.h"
#include "midi/midiParser.h"
#include "midi/midiRing.h"

struct effectHost;
struct sliderDef;

struct midiSource {
  midiRing ring;
  midiParser parser;
};

struct midiControl {
  midiMap map;
  std::string mapPath;  // empty: learned assignments are not stored
  int channel = 0;      // 1 to 16, 0 for all
  int bankBase = 0;
  // One ring per input, not one for both: a ring has a single writer, and
  // running status only makes sense within one stream of bytes.
  midiSource jack;
  midiSource sequencer;
};

// The interface pass's share of MIDI: reads what the inputs delivered since
// the last pass and acts on it, with the host lock held. Takes at most a
// bounded amount from each input per pass, so a flood of controller data
// cannot hold the lock for long; the rest waits for the next pass.
void drainMidi(effectHost* host, midiControl* control);

// Carries out what a MIDI message asked for, through the same operations
// the keyboard and the footboard use.
void applyMidiAction(effectHost* host, midiControl* control, const midiAction& action);

// The slider the knob prompt would attach a knob to: the selected slider
// of the selected effect, when both exist; nullptr otherwise.
sliderDef* knobPromptSlider(effectHost* host);
