// The footboard's byte protocol: one byte per event.
//
//   8..16    button 1..9 pressed          17       button 0 pressed
//   32..47   knob (byte - 32) / 2 + 1 moved one step, up on an even byte
//   64..67   the next byte is the absolute position (0..255) of knob byte - 59
//   128..255 (no position expected) the board asks for the display again
//   others   ignored
//
// Contacts bounce and knobs jitter: a button byte repeated within 250 ms is
// one press, and a knob step against the direction of the step just before
// it, within 250 ms, is dropped. A position byte that has not come 500 ms
// after its announcement never will; the next byte is an event of its own.
#pragma once

#include <cstdint>

constexpr int kFootBounceMs = 250;
constexpr int kFootPositionMs = 500;

// What the protocol remembers between bytes (and between polls).
struct footProtocol {
  int pendingKnob = 0;        // knob 5..8 whose position byte comes next, 0 for none
  int lastByte = 255;         // the last byte acted on
  std::int64_t lastMs = 0;    // when it came (valid once `acted` is set)
  bool acted = false;         // no byte acted on yet: nothing is recent
};

// The two windows of one poll, taken from its start; any byte acted on
// opens both for the rest of the poll.
struct footWindow {
  bool recent = false;  // within the bounce window of the last byte
  bool fresh = false;   // within the window for a position byte
};

footWindow footWindowAt(const footProtocol& p, std::int64_t nowMs);

struct footEvent {
  enum kind { none, button, knobStep, knobPosition, resendDisplay };
  kind what = none;
  int key = 0;      // button: '0'..'9'
  int knob = 0;     // knobStep, knobPosition: 1..8
  double x = 0;     // knobStep: +0.01 or -0.01; knobPosition: 0..1
};

// Reads one byte that came at nowMs, within a poll whose windows are w.
footEvent footByte(footProtocol& p, footWindow& w, int byte, std::int64_t nowMs);
