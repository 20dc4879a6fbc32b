#include "app/recording.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "app/sampleConversion.h"

namespace {

// Conversion goes through a small stack buffer so that recording allocates
// nothing on the audio thread.
constexpr std::size_t kStage = 4096;

void putLe16(unsigned char* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
}

void putLe32(unsigned char* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

void appendFloatAs16(std::FILE* file, const unsigned char* chunk, std::size_t bytes) {
  unsigned char stage[kStage];
  std::size_t used = 0;
  for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
    float f;
    std::memcpy(&f, chunk + at, 4);
    putLe16(stage + used, doubleToPcm16(f));
    used += 2;
    if (used == kStage) { std::fwrite(stage, 1, used, file); used = 0; }
  }
  if (used) std::fwrite(stage, 1, used, file);
}

// 16- and 32-bit samples in machine order, rewritten least significant
// byte first; only big-endian machines get here.
void appendSwapped(std::FILE* file, const unsigned char* chunk, std::size_t bytes, int width) {
  unsigned char stage[kStage];
  std::size_t used = 0;
  for (std::size_t at = 0; at + width <= bytes; at += width) {
    if (width == 2) {
      int16_t s;
      std::memcpy(&s, chunk + at, 2);
      putLe16(stage + used, s);
    } else {
      int32_t s;
      std::memcpy(&s, chunk + at, 4);
      putLe32(stage + used, s);
    }
    used += width;
    if (used == kStage) { std::fwrite(stage, 1, used, file); used = 0; }
  }
  if (used) std::fwrite(stage, 1, used, file);
}

}  // namespace

void appendRecording(std::FILE* file, const unsigned char* chunk, std::size_t bytes, int bps) {
  if (!file || !chunk || bytes == 0) return;
  if (bps == 33) {
    appendFloatAs16(file, chunk, bytes);
  } else if ((bps == 16 || bps == 32) && std::endian::native != std::endian::little) {
    appendSwapped(file, chunk, bytes, bps / 8);
  } else {
    // 24-bit samples are stored least significant byte first already.
    std::fwrite(chunk, 1, bytes, file);
  }
}
