/*
 * Turns a parsed channel message into a midiAction without changing anything. translateMidi drops
 * messages on other channels, then dispatches on the message kind to one helper per kind.
 * Everything else a helper needs comes from midiContext and the map.
 */
#include "midi/translateMidi.h"

namespace {

constexpr int kBankSelect = 0;
constexpr int kBanks = 26;
constexpr int kSlotsPerBank = 10;
constexpr int kFirstTriggerNote = 60;  // C4
constexpr int kTriggers = 10;

midiAction controlChange(int controller, int value, const midiContext& context, const midiMap& map) {
  midiAction a;
  if (controller == kBankSelect) {
    // Bank Select with value 26 or more returns an action of kind none, so the bank stays as it
    // was.
    if (value < kBanks) {
      a.kind = midiAction::selectBank;
      a.bank = value;
    }
    return a;
  }
  if (!isMappableController(controller)) return a;
  const int knob = map.knobOf(controller);
  a.controller = controller;
  if (context.learning) {
    a.kind = midiAction::learn;
    a.newMapping = knob == 0;
    // While learning, an unmapped controller gets the lowest free knob. When all eight are in use,
    // knob is 0 and newMapping is still true.
    a.knob = knob ? knob : firstFreeKnob(context.knobsInUse);
  } else if (knob) {
    a.kind = midiAction::moveKnob;
    a.knob = knob;
    // Example: value 127 gives 1.0, and 64 gives about 0.504.
    a.position = value / 127.0;
  }
  return a;
}

midiAction programChange(int program, const midiContext& context) {
  midiAction a;
  // Example: bankBase 2 and program 15 give p = 35, which is bank 3, slot 6. Any p of 260 or more
  // loads nothing.
  const int p = context.bankBase * kSlotsPerBank + program;
  if (p >= kBanks * kSlotsPerBank) return a;
  a.kind = midiAction::loadPreset;
  a.bank = p / kSlotsPerBank;
  a.slot = p % kSlotsPerBank + 1;
  return a;
}

midiAction noteOn(int note, int velocity) {
  midiAction a;
  if (velocity == 0 || note < kFirstTriggerNote || note >= kFirstTriggerNote + kTriggers) return a;
  a.kind = midiAction::fireTrigger;
  a.trigger = note - kFirstTriggerNote;
  return a;
}

}  // namespace

int firstFreeKnob(unsigned knobsInUse) {
  for (int k = 1; k <= kMidiKnobs; k++)
    if (!(knobsInUse & (1u << k))) return k;
  return 0;
}

midiAction translateMidi(const midiMessage& m, const midiContext& context, const midiMap& map) {
  if (context.channel != 0 && m.channel() != context.channel) return {};
  switch (m.kind()) {
    case kMidiControlChange: return controlChange(m.data1, m.data2, context, map);
    case kMidiProgramChange: return programChange(m.data1, context);
    case kMidiNoteOn: return noteOn(m.data1, m.data2);
    default: return {};
  }
}
