/*
 * Types text at the cursor, deleting any selection first, and records the result as one undo step.
 */
#include <algorithm>

#include "editor/editorEdit.h"
#include "editor/editorShared.h"

editOutcome editorInsertText(effectEditor* ed, const std::string& text) {
  editOutcome out;
  out.redraw = redrawScope::cursorLine;
  if (ed->selecting) {
    editorDeleteSelection(ed);
    out.redraw = redrawScope::all;
  }
  editorEnsureCursorLine(ed);
  std::string& line = ed->lines[ed->cursorLine];
  const size_t col = std::min(static_cast<size_t>(std::max(ed->cursorCol, 0)), line.size());
  // Overwrite erases at most what is left of the line: 'abc' with the cursor at 2 and 'xyz' typed
  // erases only 'c', giving 'abxyz'.
  if (overwriteMode) line.erase(col, std::min(text.size(), line.size() - col));
  line.insert(col, text);
  ed->cursorCol = static_cast<int>(col + text.size());
  editorPushUndo(ed);
  out.changed = true;
  return out;
}
