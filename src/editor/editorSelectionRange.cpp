/*
 * Gives line lengths, the selection as an ordered range, and select-all. The anchor and the moving
 * end are stored as typed, and editorSelectionRange puts the earlier one first for drawing and
 * removal.
 */
#include <algorithm>

#include "editor/editorEdit.h"

// A line outside the buffer has length 0, so callers may pass the line past the end.
int editorLineLength(const effectEditor* ed, int line) {
  if (line < 0 || line >= static_cast<int>(ed->lines.size())) return 0;
  return static_cast<int>(ed->lines[line].size());
}

textRange editorSelectionRange(const effectEditor* ed) {
  textRange r;
  // Lines decide the order first; on one line the columns are ordered, e.g. anchor 5 and end 1
  // give columns 1 to 5.
  if (ed->endLine < ed->anchorLine) {
    r = {ed->endCol, ed->endLine, ed->anchorCol, ed->anchorLine};
  } else if (ed->endLine > ed->anchorLine) {
    r = {ed->anchorCol, ed->anchorLine, ed->endCol, ed->endLine};
  } else {
    r = {std::min(ed->anchorCol, ed->endCol), ed->anchorLine, std::max(ed->anchorCol, ed->endCol), ed->endLine};
  }
  // Each column is clamped into its line, 0 to its length, so the range never points past a line's
  // end.
  r.startCol = std::clamp(r.startCol, 0, editorLineLength(ed, r.startLine));
  r.endCol = std::clamp(r.endCol, 0, editorLineLength(ed, r.endLine));
  return r;
}

void editorSelectAll(effectEditor* ed) {
  ed->selecting = 1;
  ed->anchorCol = 0;
  ed->anchorLine = 0;
  ed->endLine = std::max(0, static_cast<int>(ed->lines.size()) - 1);
  ed->endCol = editorLineLength(ed, ed->endLine);
}
