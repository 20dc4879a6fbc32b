/*
 * Removes a range line by line, keeping track of where each original line now stands as whole
 * lines disappear. editorDeleteSelection moves the cursor to the range start, removes the range
 * and stops selecting.
 */
#include <algorithm>

#include "editor/editorEdit.h"
#include "editor/editorRemoveRange.h"

void editorRemoveRange(effectEditor* ed, const textRange& r) {
  std::vector<std::string>& lines = ed->lines;
  bool startCut = false, endCut = false;
  int line = r.startLine;  // where the next line of the range stands now
  for (int orig = r.startLine; orig <= r.endLine && line < static_cast<int>(lines.size()); orig++) {
    std::string& text = lines[line];
    const int len = static_cast<int>(text.size());
    const int from = std::clamp(orig == r.startLine ? r.startCol : 0, 0, len);
    const int to = std::clamp(orig == r.endLine ? r.endCol : len, 0, len);
    // A whole line is erased and line is not advanced, because the next line moves into its place.
    if (from == 0 && to == len) {
      lines.erase(lines.begin() + line);
      continue;
    }
    if (to > from) text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (orig == r.startLine) startCut = true;
    if (orig == r.endLine) endCut = true;
    line++;
  }
  // A range over several lines that keeps text at both ends leaves one line.
  if (startCut && endCut && r.endLine != r.startLine && r.startLine + 1 < static_cast<int>(lines.size())) {
    lines[r.startLine] += lines[r.startLine + 1];
    lines.erase(lines.begin() + r.startLine + 1);
  }
}

void editorDeleteSelection(effectEditor* ed) {
  if (!ed->selecting) return;
  const textRange r = editorSelectionRange(ed);
  // The cursor moves to the start even when the range is empty.
  ed->cursorCol = r.startCol;
  ed->cursorLine = r.startLine;
  if (!r.empty()) editorRemoveRange(ed, r);
  ed->selecting = 0;
}
