// Copy and cut: the selected text goes to the clipboard, one entry per line.
#include <cstdio>

#include "editor/editorEdit.h"
#include "editor/editorRemoveRange.h"
#include "editor/editorShared.h"

namespace {

// Fills the clipboard from the selection and stops selecting; returns the
// number of bytes taken (line breaks count one each), or -1 when the
// selection is empty.
long takeSelection(effectEditor* ed, textRange* range) {
  ed->selecting = 0;
  const textRange r = editorSelectionRange(ed);
  *range = r;
  if (r.empty()) return -1;
  editorClipboard.clear();
  long bytes = 0;
  for (int line = r.startLine; line <= r.endLine; line++) {
    static const std::string kNoLine;
    const std::string& text = line < static_cast<int>(ed->lines.size()) ? ed->lines[line] : kNoLine;
    const size_t from = line == r.startLine ? static_cast<size_t>(r.startCol) : 0;
    const size_t to = line == r.endLine ? static_cast<size_t>(r.endCol) : text.size();
    editorClipboard.push_back(from < to ? text.substr(from, to - from) : std::string());
    bytes += static_cast<long>(editorClipboard.back().size()) + (line < r.endLine ? 1 : 0);
  }
  return bytes;
}

std::string formatBytes(const char* format, long bytes) {
  char text[64];
  std::snprintf(text, sizeof text, format, bytes);
  return text;
}

}  // namespace

editOutcome editorCopy(effectEditor* ed) {
  if (!ed->selecting) return {};
  textRange r;
  const long bytes = takeSelection(ed, &r);
  if (bytes < 0) return {false, redrawScope::all, "No selection"};
  return {false, redrawScope::all, formatBytes("Copied %ld bytes", bytes)};
}

editOutcome editorCut(effectEditor* ed) {
  if (!ed->selecting) return {};
  textRange r;
  const long bytes = takeSelection(ed, &r);
  if (bytes < 0) return {false, redrawScope::all, "No selection"};
  editorRemoveRange(ed, r);
  ed->cursorCol = r.startCol;
  ed->cursorLine = r.startLine;
  editorPushUndo(ed);
  return {true, redrawScope::all, formatBytes("Cut %ld bytes", bytes)};
}
