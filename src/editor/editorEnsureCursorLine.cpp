/*
 * Gives an out-of-range cursor a line: it is clamped to 0..count and an empty line is inserted
 * there.
 */
#include <algorithm>

#include "editor/editorEdit.h"

void editorEnsureCursorLine(effectEditor* ed) {
  const int count = static_cast<int>(ed->lines.size());
  if (ed->cursorLine >= 0 && ed->cursorLine < count) return;
  ed->cursorLine = std::clamp(ed->cursorLine, 0, count);
  ed->lines.insert(ed->lines.begin() + ed->cursorLine, std::string());
}
