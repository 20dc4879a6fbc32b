/*
 * Replaces the buffer text, scroll position and cursor with a copy of an undo snapshot; the
 * selection is left as it is.
 */
#include "editor/editorEdit.h"

void editorRestore(effectEditor* ed, const undoSnapshot& snapshot) {
  ed->lines.clear();
  ed->lines.reserve(snapshot.lines.size());
  for (const auto& line : snapshot.lines) ed->lines.push_back(*line);
  ed->hscroll = snapshot.hscroll;
  ed->topLine = snapshot.topLine;
  ed->cursorCol = snapshot.cursorCol;
  ed->cursorLine = snapshot.cursorLine;
}
