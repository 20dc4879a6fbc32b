// Undo and redo: moving through the snapshots of the history.
#include <cstdio>

#include "editor/editorEdit.h"

namespace {

std::string formatCount(const char* format, int n) {
  char text[80];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

}  // namespace

editOutcome editorUndo(effectEditor* ed) {
  editOutcome out;
  if (ed->undoPos <= 0) {
    out.message = "Can't Undo";
    return out;
  }
  ed->undoPos--;
  editorRestore(ed, ed->undoList[ed->undoPos]);
  out.redraw = redrawScope::all;
  out.message = formatCount("Undid action -- %d items in undo buffer", ed->undoPos);
  return out;
}

editOutcome editorRedo(effectEditor* ed) {
  editOutcome out;
  const int last = static_cast<int>(ed->undoList.size()) - 1;
  if (ed->undoPos >= last) {
    out.message = "Can't Redo";
    return out;
  }
  ed->undoPos++;
  editorRestore(ed, ed->undoList[ed->undoPos]);
  out.redraw = redrawScope::all;
  out.message = formatCount("Redid action -- %d items in redo buffer", last - ed->undoPos);
  return out;
}
