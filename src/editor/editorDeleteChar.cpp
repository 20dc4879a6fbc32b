#include <algorithm>

#include "editor/editorEdit.h"

editOutcome editorDeleteChar(effectEditor* ed) {
  if (ed->selecting) {
    editorDeleteSelection(ed);
    editorPushUndo(ed);
    return {true, redrawScope::all, ""};
  }
  const int count = static_cast<int>(ed->lines.size());
  if (ed->cursorLine < 0 || ed->cursorLine >= count) return {};
  std::string& line = ed->lines[ed->cursorLine];
  const int len = static_cast<int>(line.size());
  const int col = std::max(ed->cursorCol, 0);
  if (col < len) {
    line.erase(static_cast<size_t>(col), 1);
    editorPushUndo(ed);
    return {true, redrawScope::cursorLine, ""};
  }
  if (ed->cursorLine == count - 1) return {};
  // At or past the end of the line the next line joins this one, right
  // after its text.
  ed->cursorCol = len;
  line += ed->lines[ed->cursorLine + 1];
  ed->lines.erase(ed->lines.begin() + ed->cursorLine + 1);
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}
