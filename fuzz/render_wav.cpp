// Hostile WAV files as render input: the header walk and the frame reads
// must never crash or read outside what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "effects/wavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  wavInput in;
  if (!openWavInputStream(in, file, size).empty()) return 0;
  std::vector<unsigned char> buffer(static_cast<size_t>(in.format.blockAlign) * 64);
  while (readWavFrames(in, buffer.data(), 64) > 0) {
  }
  return 0;
}
