// What one MIDI message asks of the program, decided without touching it:
// move a knob, teach the knob prompt a controller, pick a bank, load a
// preset or fire a trigger.
#pragma once

struct midiAction {
  enum kindType {
    none,
    moveKnob,     // knob to position (0 to 1, absolute)
    learn,        // controller to knob; newMapping: the map must learn it; knob 0: no knob is free
    selectBank,   // bank 0 to 25
    loadPreset,   // slot 1 to 10 of bank
    fireTrigger,  // trigger bit 0 to 9
  };
  kindType kind = none;
  int controller = 0;
  int knob = 0;
  double position = 0;
  bool newMapping = false;
  int bank = 0;
  int slot = 0;
  int trigger = 0;
};
