// The oscilloscope's share of the audio path: about 30 times a second of
// audio while the view is shown, the first channel of the block just
// processed is copied aside for the interface to draw (ui/scope.h).
#pragma once

#include <array>

// Frames kept at most for one picture.
constexpr int kScopeMaxFrames = 4096;

// A plain buffer, so that the audio thread fills it without allocating.
struct scopeCapture {
  std::array<unsigned char, kScopeMaxFrames * 4> samples{};  // first channel only
  int frames = 0;
  int bps = 16;        // the stream's sample format at the time
  bool fresh = false;  // filled since the interface last drew it
};

// The process's capture; read and written with the host lock held.
scopeCapture& scopeCaptured();
