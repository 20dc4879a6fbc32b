/*
 * Backspace removes the selection, the character left of the cursor, or the line break before the
 * line, recording an undo snapshot for each change.
 */
#include <algorithm>

#include "editor/editorEdit.h"

editOutcome editorBackspace(effectEditor* ed) {
  if (ed->selecting) {
    editorDeleteSelection(ed);
    editorPushUndo(ed);
    return {true, redrawScope::all, ""};
  }
  if (ed->cursorLine < 0 || ed->cursorLine >= static_cast<int>(ed->lines.size())) return {};
  std::string& line = ed->lines[ed->cursorLine];
  // A cursor past the end acts as if at the end: col 9 on a 5-character line erases character 4.
  const int col = std::clamp(ed->cursorCol, 0, static_cast<int>(line.size()));
  if (col > 0) {
    line.erase(static_cast<size_t>(col - 1), 1);
    ed->cursorCol = col - 1;
    editorPushUndo(ed);
    return {true, redrawScope::cursorLine, ""};
  }
  // At the start of the first line there is nothing to join.
  if (ed->cursorLine == 0) return {};
  std::string& previous = ed->lines[ed->cursorLine - 1];
  ed->cursorCol = static_cast<int>(previous.size());
  previous += line;
  ed->lines.erase(ed->lines.begin() + ed->cursorLine);
  ed->cursorLine--;
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}
