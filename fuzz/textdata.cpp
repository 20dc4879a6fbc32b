// Hostile text data files: tokens, comments, definitions and expressions
// must never crash, loop forever or read outside the token.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "effects/fileSlot.h"
#include "effects/textDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole input as one expression, without the token reader.
  std::vector<symbolConstant> symbols = {{2.0, "a"}, {-1.5, "B_2"}};
  double value;
  textEvaluate(std::string_view(reinterpret_cast<const char*>(data), size), symbols, &value);

  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  fileSlot slot;
  fileSlotOpenStream(&slot, file, "fuzz.txt", kOpenDetect);
  for (int pass = 0; pass < 2; ++pass) {
    // Every value takes at least one byte, so this ends.
    while (fileSlotReadValue(&slot, &value) && !fileSlotAtEnd(&slot)) {
    }
    fileSlotRewind(&slot);
  }
  fileSlotClose(&slot);
  return 0;
}
