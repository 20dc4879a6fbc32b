/*
 * Inserts the clipboard lines at the cursor, replacing the selection first if there is one. The
 * first clipboard line joins the text before the cursor, and the last one takes the text that
 * followed it.
 */
#include <algorithm>

#include "editor/editorEdit.h"
#include "editor/editorShared.h"

editOutcome editorPaste(effectEditor* ed) {
  if (editorClipboard.empty()) return {false, redrawScope::none, "Clipboard empty"};
  if (ed->selecting) editorDeleteSelection(ed);
  std::vector<std::string>& lines = ed->lines;
  ed->cursorLine = std::max(0, std::min(ed->cursorLine, static_cast<int>(lines.size()) - 1));
  const std::vector<std::string>& clip = editorClipboard;

  std::string tail;
  size_t headLen = 0;
  if (ed->cursorLine < static_cast<int>(lines.size())) {
    std::string& line = lines[ed->cursorLine];
    headLen = std::min(static_cast<size_t>(std::max(ed->cursorCol, 0)), line.size());
    tail = line.substr(headLen);
    line.erase(headLen);
    line += clip[0];
  } else {
    lines.insert(lines.begin() + ed->cursorLine, clip[0]);
  }
  // One clipboard line: "XYZ" at column 1 with "ab" gives "XabYZ" and column 3.
  if (clip.size() == 1) {
    lines[ed->cursorLine] += tail;
    ed->cursorCol = static_cast<int>(headLen + clip[0].size());
  } else {
    // Several lines: "XYZ" at column 1 with "ab","cd","ef" gives "Xab", "cd", "efYZ", with the
    // cursor two lines down at column 2.
    auto at = lines.begin() + ed->cursorLine + 1;
    at = lines.insert(at, clip.begin() + 1, clip.end() - 1);
    lines.insert(at + static_cast<std::ptrdiff_t>(clip.size() - 2), clip.back() + tail);
    ed->cursorLine += static_cast<int>(clip.size()) - 1;
    ed->cursorCol = static_cast<int>(clip.back().size());
  }
  editorPushUndo(ed);
  return {true, redrawScope::all, "Pasted"};
}
