// The meaning of a MIDI message, as a pure function of the message and the
// little that it depends on:
// - Control Change: a mapped controller moves its knob to value / 127 (127
//   is exactly the top of every slider on it). While the knob prompt is
//   open (learning) it teaches the prompt instead: a mapped controller
//   gives its knob, an unmapped one the lowest knob no slider uses.
// - Bank Select (controller 0) with value 0 to 25 picks bank A to Z.
// - Program Change p loads slot p mod 10 + 1 of bank p / 10, counted from
//   the bank Bank Select picked (A until it has), so that programs 0 to 9
//   are the ten slots of that bank and the higher ones run on through the
//   banks after it; nothing past Z10.
// - Note On 60 to 69 (C4 to A4) fires triggers 0 to 9, as the digit keys
//   do; Note On with velocity 0 is a Note Off.
// Messages on other channels than the one listened to (0: all) do nothing.
#pragma once

#include "midi/midiAction.h"
#include "midi/midiMap.h"
#include "midi/midiMessage.h"

struct midiContext {
  int channel = 0;           // 1 to 16, 0 for all
  int bankBase = 0;          // the bank the last Bank Select picked
  bool learning = false;     // the knob prompt is open on a slider
  unsigned knobsInUse = 0;   // bit k: some other slider is on knob k
};

midiAction translateMidi(const midiMessage& message, const midiContext& context, const midiMap& map);

// The lowest knob 1 to 8 whose bit is clear in knobsInUse, 0 when all are
// taken.
int firstFreeKnob(unsigned knobsInUse);
