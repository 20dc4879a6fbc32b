/*
 * Rebuilds raw channel-message bytes from decoded ALSA sequencer events. Each handled event type
 * checks its fields, and message then packs the status with its channel and the data bytes into
 * out. It returns the length the caller should take from out.
 */
#include "midi/seqEventBytes.h"

namespace {

int message(uint8_t* out, int kind, unsigned channel, int data1, int data2, int length) {
  // The channel is masked to four bits, and the data to seven, so a data byte can never look like
  // a status byte to the parser.
  out[0] = static_cast<uint8_t>(kind | (channel & 0x0F));
  out[1] = static_cast<uint8_t>(data1 & 0x7F);
  out[2] = static_cast<uint8_t>(data2 & 0x7F);
  return length;
}

bool isDataByte(long v) { return v >= 0 && v <= 127; }

}  // namespace

int seqEventBytes(const snd_seq_event_t& e, uint8_t out[3]) {
  switch (e.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTE:  // a note with a duration starts like any other
      // A note or velocity outside 0 to 127 drops the event rather than turning it into a
      // different note.
      if (!isDataByte(e.data.note.note) || !isDataByte(e.data.note.velocity)) return 0;
      return message(out, 0x90, e.data.note.channel, e.data.note.note, e.data.note.velocity, 3);
    case SND_SEQ_EVENT_NOTEOFF:
      if (!isDataByte(e.data.note.note) || !isDataByte(e.data.note.velocity)) return 0;
      return message(out, 0x80, e.data.note.channel, e.data.note.note, e.data.note.velocity, 3);
    case SND_SEQ_EVENT_CONTROLLER:
      if (!isDataByte(e.data.control.param) || !isDataByte(e.data.control.value)) return 0;
      return message(out, 0xB0, e.data.control.channel, e.data.control.param, e.data.control.value, 3);
    case SND_SEQ_EVENT_CONTROL14:
      // A 14-bit controller pair (0 to 31 with 32 to 63): the coarse half
      // is the controller's 7-bit value.
      if (e.data.control.param > 31 || e.data.control.value < 0 || e.data.control.value > 16383) return 0;
      // value >> 7 keeps the top seven of the fourteen bits: 16383 gives 127, and 8192 gives 64.
      return message(out, 0xB0, e.data.control.channel, e.data.control.param, e.data.control.value >> 7, 3);
    case SND_SEQ_EVENT_PGMCHANGE:
      if (!isDataByte(e.data.control.value)) return 0;
      // Program change has one data byte, so length 2 leaves out[2] written as 0 but not counted.
      return message(out, 0xC0, e.data.control.channel, e.data.control.value, 0, 2);
    default:
      return 0;
  }
}
