// Sample values travel through the program as doubles, nominally -1 to 1.
// These are the one set of rules for turning buffer samples into doubles and
// back; the effect chain, the oscilloscope and the recorder all use them, so
// a value read and written again comes back bit-identical.
//
// bps 16, 24 and 32 are signed integers (16 and 32 in machine byte order, 24
// as three bytes least significant first); bps 33 is a 32-bit float in
// machine byte order. Negative integers scale by 2^(n-1) and positive ones by
// 2^(n-1) - 1 for 16 and 24 bits, so both -32768 and 32767 reach exactly
// -1.0 and 1.0; 32-bit scales both ways by 2^31.
#pragma once

#include <cstdint>
#include <cstring>

#include "effects/sampleFormat.h"

// Bytes one sample takes in a buffer (4 for kSampleFloat).
constexpr int bytesPerSample(int bps) { return bps / 8; }

// Only these formats pass samples through the effects; anything else runs
// @block but leaves the buffer alone.
constexpr bool sampleFormatProcessed(int bps, int nch) {
  return (bps == kSamplePcm16 || bps == kSamplePcm24 || bps == kSamplePcm32 || bps == kSampleFloat) &&
         (nch == 1 || nch == 2);
}

// Round half away from zero: add 0.5 (subtract it when negative), truncate.
// Callers have already limited v to the target range, so the truncation
// cannot overflow a 64-bit integer.
inline int64_t nearest(double v) {
  return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

inline double pcm16ToDouble(int16_t s) { return s < 0 ? s / 32768.0 : s / 32767.0; }
inline double pcm24ToDouble(int32_t s) { return s < 0 ? s / 8388608.0 : s / 8388607.0; }
inline double pcm32ToDouble(int32_t s) { return s / 2147483648.0; }

// NaN has no integer value; it becomes silence rather than undefined
// behaviour in the cast.
inline int16_t doubleToPcm16(double x) {
  if (x <= -1) return -32768;
  if (x < 0) return static_cast<int16_t>(nearest(x * 32768.0));
  if (x >= 1) return 32767;
  if (x != x) return 0;
  return static_cast<int16_t>(nearest(x * 32767.0));
}

inline int32_t doubleToPcm24(double x) {
  if (x <= -1) return -8388608;
  if (x < 0) return static_cast<int32_t>(nearest(x * 8388608.0));
  if (x >= 1) return 8388607;
  if (x != x) return 0;
  return static_cast<int32_t>(nearest(x * 8388607.0));
}

inline int32_t doubleToPcm32(double x) {
  if (x <= -1) return INT32_MIN;
  if (x < 0) return static_cast<int32_t>(nearest(x * 2147483648.0));
  if (x >= 1) return INT32_MAX;
  if (x != x) return 0;
  int64_t v = nearest(x * 2147483648.0);
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// 24-bit samples are stored least significant byte first on every machine.
inline int32_t load24(const unsigned char* p) {
  uint32_t u = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return static_cast<int32_t>(u << 8) >> 8;  // sign-extend from bit 23
}

inline void store24(unsigned char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
}

// One sample at p in format bps to a double; 0 for a format without rules.
inline double sampleToDouble(const unsigned char* p, int bps) {
  switch (bps) {
    case kSamplePcm16: { int16_t s; std::memcpy(&s, p, 2); return pcm16ToDouble(s); }
    case kSamplePcm24: return pcm24ToDouble(load24(p));
    case kSamplePcm32: { int32_t s; std::memcpy(&s, p, 4); return pcm32ToDouble(s); }
    case kSampleFloat: { float f; std::memcpy(&f, p, 4); return f; }
    default: return 0;
  }
}

// A double into one sample at p in format bps; floats are not clamped.
inline void sampleFromDouble(unsigned char* p, int bps, double x) {
  switch (bps) {
    case kSamplePcm16: { int16_t s = doubleToPcm16(x); std::memcpy(p, &s, 2); break; }
    case kSamplePcm24: store24(p, doubleToPcm24(x)); break;
    case kSamplePcm32: { int32_t s = doubleToPcm32(x); std::memcpy(p, &s, 4); break; }
    case kSampleFloat: { float f = static_cast<float>(x); std::memcpy(p, &f, 4); break; }
    default: break;
  }
}
