#include "midi/midiParser.h"

namespace {

// Program change and channel pressure carry one data byte, the others two.
int dataBytesOf(uint8_t status) {
  const int kind = status & 0xF0;
  return kind == kMidiProgramChange || kind == kMidiChannelPressure ? 1 : 2;
}

}  // namespace

bool midiParser::feed(uint8_t byte, midiMessage* out) {
  // Real-time bytes may arrive anywhere, even inside a message, and
  // change nothing around them.
  if (byte >= 0xF8) return false;
  if (byte >= 0x80) {
    // A new status ends whatever was half-read. System exclusive and the
    // system common messages cancel running status, so their data bytes
    // (a whole SysEx dump included) find no owner and are dropped below.
    status_ = byte < 0xF0 ? byte : 0;
    have_ = 0;
    return false;
  }
  if (status_ == 0) return false;
  data_[have_++] = byte;
  if (have_ < dataBytesOf(status_)) return false;
  out->status = status_;
  out->data1 = data_[0];
  out->data2 = have_ > 1 ? data_[1] : 0;
  have_ = 0;  // status_ stays: running status
  return true;
}
