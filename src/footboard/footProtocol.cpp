#include "footboard/footProtocol.h"

footWindow footWindowAt(const footProtocol& p, std::int64_t nowMs) {
  if (!p.acted) return {};
  // A clock that went back counts as no time passed.
  const std::int64_t since = nowMs - p.lastMs;
  return {since < kFootBounceMs, since < kFootPositionMs};
}

namespace {

footEvent stepOf(int byte) {
  footEvent e;
  e.what = footEvent::knobStep;
  e.knob = (byte - 32) / 2 + 1;
  e.x = (byte & 1) ? -0.01 : 0.01;
  return e;
}

// What a byte means when no position byte is expected; `dropped` is set for
// a reversal, which leaves no trace at all.
footEvent eventOf(const footProtocol& p, const footWindow& w, int byte, bool& dropped) {
  footEvent e;
  if (byte <= 31 && byte == p.lastByte && w.recent) return e;  // a bounce
  if (byte >= 8 && byte <= 17) {
    e.what = footEvent::button;
    e.key = byte == 17 ? '0' : '1' + (byte - 8);
  } else if (byte >= 32 && byte <= 47) {
    dropped = w.recent && (byte ^ p.lastByte) == 1;  // the same knob, turned back
    if (!dropped) e = stepOf(byte);
  }
  return e;
}

}  // namespace

footEvent footByte(footProtocol& p, footWindow& w, int byte, std::int64_t nowMs) {
  if (!w.fresh) p.pendingKnob = 0;
  footEvent e;
  if (p.pendingKnob == 0 && byte >= 128) {
    e.what = footEvent::resendDisplay;
    return e;
  }
  if (p.pendingKnob != 0) {
    e.what = footEvent::knobPosition;
    e.knob = p.pendingKnob;
    e.x = byte / 255.0;
    p.pendingKnob = 0;
    byte = 0;  // the position is no event of its own
  } else {
    bool dropped = false;
    e = eventOf(p, w, byte, dropped);
    if (dropped) return e;
    if (byte >= 64 && byte <= 67) p.pendingKnob = byte - 59;
  }
  p.lastByte = byte;
  p.lastMs = nowMs;
  p.acted = true;
  w = {true, true};
  return e;
}
