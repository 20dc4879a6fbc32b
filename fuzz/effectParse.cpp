// Effect files come from users and from presets: no text may crash the
// line grammar, read either from a file or from the editor.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/effectParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (FILE* f = fmemopen(text.data(), text.size() ? text.size() : 1, "r")) {
    parseEffectLines(readEffectFileLines(f));
    std::fclose(f);
  }
  editorLineList lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  parseEffectLines(editorEffectLines(lines));
  return 0;
}
