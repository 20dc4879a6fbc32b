/*
 * Keeps a copy of the first channel of the processed audio, about thirty times per second of
 * audio, for the oscilloscope view. scopeTick holds the host lock, checks the view mode and the
 * countdown, rearms the countdown, and then passes the block to captureFirstChannel. That function
 * fills the one shared capture and marks it fresh for the interface.
 */
#include "app/scope.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/processBlock.h"
#include "effects/sampleConversion.h"
#include "effects/effectHost.h"
#include "effects/uiMode.h"

scopeCapture& scopeCaptured() {
  static scopeCapture capture;
  return capture;
}

namespace {

void captureFirstChannel(const unsigned char* buffer, int frames, int bps, int nch) {
  scopeCapture& capture = scopeCaptured();
  const int sampleBytes = bytesPerSample(bps), frameBytes = nch * sampleBytes;
  // A format the effects do not process draws as silence: nothing is kept.
  capture.frames = sampleFormatProcessed(bps, 1) ? std::clamp(frames, 0, kScopeMaxFrames) : 0;
  capture.bps = bps;
  for (int f = 0; f < capture.frames; f++)
    std::memcpy(capture.samples.data() + static_cast<size_t>(f) * sampleBytes,
                buffer + static_cast<size_t>(f) * frameBytes, sampleBytes);
  capture.fresh = true;
}

}  // namespace

void scopeTick(effectHost* host, void* buffer, int size) {
  std::lock_guard<std::mutex> hold(host->lock);
  const int frameBytes = host->nch * bytesPerSample(host->bps);
  if (host->uiMode != modeScope || host->scopeCountdown >= 0 || frameBytes <= 0) return;
  // The countdown is rearmed in bytes of audio. For 16-bit stereo at 48000 Hz it is 4 * 48000 / 30
  // = 6400, a thirtieth of a second. The product is widened to long long before the division.
  host->scopeCountdown = static_cast<int>(static_cast<long long>(frameBytes) * host->srate / 30);
  if (!buffer) return;
  captureFirstChannel(static_cast<const unsigned char*>(buffer), size / frameBytes, host->bps,
                      host->nch);
}
