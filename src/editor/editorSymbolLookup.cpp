#include <strings.h>

#include <cctype>
#include <cstdio>

#include "editor/editorKeys.h"
#include "effects/effectInstance.h"
#include "vm/functionTable.h"
#include "vm/vm.h"

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name under the cursor: the run of letters, digits and underscores
// around it, without leading digits (12abc names abc).
std::string wordAtCursor(const effectEditor* ed) {
  if (ed->cursorLine < 0 || ed->cursorLine >= static_cast<int>(ed->lines.size())) return "";
  const std::string& line = ed->lines[ed->cursorLine];
  const size_t at = static_cast<size_t>(std::max(ed->cursorCol, 0));
  if (at >= line.size() || !isWordChar(line[at])) return "";
  size_t from = at, to = at;
  while (from > 0 && isWordChar(line[from - 1])) from--;
  while (to < line.size() && isWordChar(line[to])) to++;
  while (from < to && std::isdigit(static_cast<unsigned char>(line[from]))) from++;
  return line.substr(from, to - from);
}

}  // namespace

std::string editorSymbolMessage(effectEditor* ed) {
  const std::string word = wordAtCursor(ed);
  if (word.empty()) return "Use this on a valid symbol name";
  char text[512];
  for (int i = 0; const builtinRow* row = vmRowAt(i); i++) {
    if (strcasecmp(row->name, word.c_str()) == 0) {
      std::snprintf(text, sizeof text, "'%s' is a function that requires %d parameters", row->name,
                    row->paramCount);
      return text;
    }
  }
  // Looking a variable up creates it, as its first use in code would.
  double* cell = ed->effect ? vmGetVariable(ed->effect->vm, word.c_str()) : nullptr;
  if (!cell) return "Use this on a valid symbol name";
  std::snprintf(text, sizeof text, "'%s' = %f", word.c_str(), *cell);
  return text;
}
