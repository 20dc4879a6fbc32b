// One complete MIDI channel message: the status byte (with its channel in
// the low four bits) and up to two data bytes.
#pragma once

#include <cstdint>

struct midiMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;  // 0 for the one-byte messages (program change, pressure)

  int kind() const { return status & 0xF0; }
  int channel() const { return (status & 0x0F) + 1; }  // 1 to 16
};

// Channel message kinds (the status byte without its channel).
constexpr int kMidiNoteOff = 0x80;
constexpr int kMidiNoteOn = 0x90;
constexpr int kMidiPolyPressure = 0xA0;
constexpr int kMidiControlChange = 0xB0;
constexpr int kMidiProgramChange = 0xC0;
constexpr int kMidiChannelPressure = 0xD0;
constexpr int kMidiPitchBend = 0xE0;
