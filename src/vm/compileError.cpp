// Turning a position in rewritten text into the user's "Around line" message.
#include "vm/compileError.h"

#include <cstdio>

#include "vm/lineMap.h"
#include "vm/vmContext.h"

namespace {
constexpr size_t kExcerptChars = 20;
}

void setCompileError(vmContext* vm, std::string_view source, size_t rewrittenPosition, int lineOffset) {
  lineInfo at = lineOf(vm->lines, rewrittenPosition);
  size_t start = at.lineStart < source.size() ? at.lineStart : source.size();
  char excerpt[kExcerptChars + 1];
  size_t n = 0;
  while (n < kExcerptChars && start + n < source.size()) {
    char c = source[start + n];
    if (c == 0 || c == '\r' || c == '\n') break;
    excerpt[n++] = c;
  }
  excerpt[n] = 0;
  // snprintf cuts the message to the buffer, 255 characters and a NUL.
  std::snprintf(vm->error, sizeof vm->error, "Around line %d '%s'", lineOffset + at.line, excerpt);
}
