// Hostile WAV files: the header walk, PCM and Microsoft ADPCM reading and
// rewinding must never crash or read outside what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "effects/fileSlot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  fileSlot slot;
  fileSlotOpenStream(&slot, file, "fuzz.wav", kOpenDetect);
  double cell = 0;
  // Every item, then a rewind and part of it again.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < 4 * size + 16 && fileSlotReadValue(&slot, &cell); ++i) {
    }
    fileSlotRewind(&slot);
  }
  for (int i = 0; i < 64 && fileSlotReadValue(&slot, &cell); ++i) {
  }
  fileSlotClose(&slot);
  return 0;
}
