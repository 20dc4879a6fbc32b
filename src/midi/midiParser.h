// Turns a stream of MIDI bytes into channel messages. Hardware and drivers
// send running status (a message's status byte left out when it repeats),
// mix real-time bytes (clock, active sensing) into the middle of messages,
// interleave system exclusive dumps, and now and then cut a message short;
// the parser takes all of that and yields only complete channel messages.
#pragma once

#include <cstdint>

#include "midi/midiMessage.h"

class midiParser {
 public:
  // Takes the next byte; true when it completes a message, stored in *out.
  bool feed(uint8_t byte, midiMessage* out);

 private:
  uint8_t status_ = 0;  // running status; 0 while data bytes have no owner
  uint8_t data_[2] = {};
  int have_ = 0;        // data bytes collected for status_
};
