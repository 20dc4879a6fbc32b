// Statement splitting of rewritten text.
#include "vm/nextStatement.h"

namespace {
// Space plus tab, newline, vertical tab, form feed and carriage return, the '\t' to '\r' range.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

bool nextStatement(std::string_view text, size_t& pos, size_t* start, size_t* length) {
  while (pos < text.size() && (text[pos] == ';' || isSpace(text[pos]))) ++pos;
  if (pos >= text.size()) return false;
  size_t end = text.find(';', pos);
  // With no ';' left, the final statement runs to the end of the text.
  if (end == std::string_view::npos) end = text.size();
  *start = pos;
  *length = end - pos;
  // pos stops on the ';' itself, which the next call's skip loop steps over.
  pos = end;
  return true;
}
