// What MIDI control keeps between interface passes: the controller map and
// where it is stored, the channel listened to, the bank Bank Select last
// picked, and for each input the ring its thread fills and the parser that
// reads it.
#pragma once

#include <string>

#include "midi/midiMap.h"
#include "midi/midiParser.h"
#include "midi/midiRing.h"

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
