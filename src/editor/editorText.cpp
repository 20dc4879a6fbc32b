// The edits of the text: typing, line breaks, deleting, the selection,
// the clipboard, and the line queries they share.
#include "editor/editorEdit.h"

#include <algorithm>
#include <cstdio>

#include "editor/effectEditor.h"

// Lines out of range count as length 0, so callers can clamp columns on lines that don't exist,
// including in an empty text.
int editorLineLength(const effectEditor* ed, int line) {
  if (line < 0 || line >= static_cast<int>(ed->lines.size())) return 0;
  return static_cast<int>(ed->lines[line].size());
}

// Orders the anchor and the moving end so the start comes first, and on a single line the smaller
// column starts. Both columns are then clamped into their lines, so an end left past a line that
// has since got shorter still gives a valid range.
textRange editorSelectionRange(const effectEditor* ed) {
  textRange r;
  if (ed->endLine < ed->anchorLine) {
    r = {ed->endCol, ed->endLine, ed->anchorCol, ed->anchorLine};
  } else if (ed->endLine > ed->anchorLine) {
    r = {ed->anchorCol, ed->anchorLine, ed->endCol, ed->endLine};
  } else {
    r = {std::min(ed->anchorCol, ed->endCol), ed->anchorLine, std::max(ed->anchorCol, ed->endCol), ed->endLine};
  }
  r.startCol = std::clamp(r.startCol, 0, editorLineLength(ed, r.startLine));
  r.endCol = std::clamp(r.endCol, 0, editorLineLength(ed, r.endLine));
  return r;
}

void editorSelectAll(effectEditor* ed) {
  ed->selecting = true;
  ed->anchorCol = 0;
  ed->anchorLine = 0;
  ed->endLine = std::max(0, static_cast<int>(ed->lines.size()) - 1);
  ed->endCol = editorLineLength(ed, ed->endLine);
}

void editorEnsureCursorLine(effectEditor* ed) {
  const int count = static_cast<int>(ed->lines.size());
  if (ed->cursorLine >= 0 && ed->cursorLine < count) return;
  // A cursor outside the text is clamped to 0..count and a blank line is inserted there, so an
  // empty text gains its first line. Example: with 3 lines, cursorLine 7 becomes 3 and a fourth
  // line is appended.
  ed->cursorLine = std::clamp(ed->cursorLine, 0, count);
  ed->lines.insert(ed->lines.begin() + ed->cursorLine, std::string());
}

editOutcome editorInsertText(effectEditor* ed, const std::string& text) {
  editOutcome out;
  out.redraw = redrawScope::cursorLine;
  if (ed->selecting) {
    editorDeleteSelection(ed);
    // Deleting a selection can remove or join lines, so the whole text is redrawn, not just the
    // cursor's line.
    out.redraw = redrawScope::all;
  }
  editorEnsureCursorLine(ed);
  std::string& line = ed->lines[ed->cursorLine];
  const size_t col = std::min(static_cast<size_t>(std::max(ed->cursorCol, 0)), line.size());
  // Overwrite replaces as many characters as the text has, up to the line's end, and any excess
  // extends the line. Example: "XYZ" at column 1 of "abc" erases "bc" and gives "aXYZ".
  if (overwriteMode) line.erase(col, std::min(text.size(), line.size() - col));
  line.insert(col, text);
  ed->cursorCol = static_cast<int>(col + text.size());
  // The snapshot is taken after the change, so an undo steps back to the snapshot from before it.
  editorPushUndo(ed);
  out.changed = true;
  return out;
}

editOutcome editorEnter(effectEditor* ed) {
  if (ed->selecting) editorDeleteSelection(ed);
  editorEnsureCursorLine(ed);
  if (overwriteMode) {
    // Overwrite mode does not split the line: Enter only goes to the start
    // of the next one, adding a line at the end of the text.
    if (ed->cursorLine == static_cast<int>(ed->lines.size()) - 1) ed->lines.emplace_back();
  } else {
    std::string& line = ed->lines[ed->cursorLine];
    const size_t col = std::min(static_cast<size_t>(std::max(ed->cursorCol, 0)), line.size());
    // The part right of the cursor becomes a new line below, and the cursor goes to the start of
    // that line.
    std::string rest = line.substr(col);
    line.erase(col);
    ed->lines.insert(ed->lines.begin() + ed->cursorLine + 1, std::move(rest));
  }
  ed->cursorLine++;
  ed->cursorCol = 0;
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}

editOutcome editorBackspace(effectEditor* ed) {
  if (ed->selecting) {
    editorDeleteSelection(ed);
    editorPushUndo(ed);
    return {true, redrawScope::all, ""};
  }
  if (ed->cursorLine < 0 || ed->cursorLine >= static_cast<int>(ed->lines.size())) return {};
  std::string& line = ed->lines[ed->cursorLine];
  // A cursor past the line's end is clamped first, so backspace there removes the line's last
  // character.
  const int col = std::clamp(ed->cursorCol, 0, static_cast<int>(line.size()));
  if (col > 0) {
    line.erase(static_cast<size_t>(col - 1), 1);
    ed->cursorCol = col - 1;
    editorPushUndo(ed);
    return {true, redrawScope::cursorLine, ""};
  }
  if (ed->cursorLine == 0) return {};
  std::string& previous = ed->lines[ed->cursorLine - 1];
  // This is taken before the append, so the cursor lands where the two lines meet.
  ed->cursorCol = static_cast<int>(previous.size());
  previous += line;
  ed->lines.erase(ed->lines.begin() + ed->cursorLine);
  ed->cursorLine--;
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}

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
  // At the end of the last line there is no next line to join, so nothing changes.
  if (ed->cursorLine == count - 1) return {};
  // At or past the end of the line the next line joins this one, right
  // after its text.
  ed->cursorCol = len;
  line += ed->lines[ed->cursorLine + 1];
  ed->lines.erase(ed->lines.begin() + ed->cursorLine + 1);
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}

void editorRemoveRange(effectEditor* ed, const textRange& r) {
  std::vector<std::string>& lines = ed->lines;
  bool startCut = false, endCut = false;
  int line = r.startLine;  // where the next line of the range stands now
  // The bound on lines.size() ends the walk when erasures have run past the end of the text.
  for (int orig = r.startLine; orig <= r.endLine && line < static_cast<int>(lines.size()); orig++) {
    std::string& text = lines[line];
    const int len = static_cast<int>(text.size());
    const int from = std::clamp(orig == r.startLine ? r.startCol : 0, 0, len);
    const int to = std::clamp(orig == r.endLine ? r.endCol : len, 0, len);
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
    // The join happens only when both end lines kept text; if either was erased whole, the
    // remaining line already stands alone.
    lines[r.startLine] += lines[r.startLine + 1];
    lines.erase(lines.begin() + r.startLine + 1);
  }
}

void editorDeleteSelection(effectEditor* ed) {
  if (!ed->selecting) return;
  const textRange r = editorSelectionRange(ed);
  // The cursor goes to the range's start, the one position that survives the removal.
  ed->cursorCol = r.startCol;
  ed->cursorLine = r.startLine;
  if (!r.empty()) editorRemoveRange(ed, r);
  ed->selecting = false;
}

// Copy and cut: the selected text goes to the clipboard, one entry per line.

namespace {

// Fills the clipboard from the selection and stops selecting; returns the
// number of bytes taken (line breaks count one each), or -1 when the
// selection is empty.
long takeSelection(effectEditor* ed, textRange* range) {
  // Selecting ends even when the range is empty, so an empty selection is dropped as well.
  ed->selecting = false;
  const textRange r = editorSelectionRange(ed);
  *range = r;
  if (r.empty()) return -1;
  // Only a non-empty selection replaces the clipboard; an empty one leaves the previous contents
  // in place.
  editorClipboard.clear();
  long bytes = 0;
  for (int line = r.startLine; line <= r.endLine; line++) {
    static const std::string kNoLine;
    // A range line beyond the text reads as empty.
    const std::string& text = line < static_cast<int>(ed->lines.size()) ? ed->lines[line] : kNoLine;
    const size_t from = line == r.startLine ? static_cast<size_t>(r.startCol) : 0;
    const size_t to = line == r.endLine ? static_cast<size_t>(r.endCol) : text.size();
    editorClipboard.push_back(from < to ? text.substr(from, to - from) : std::string());
    // Example: "cd" from the end of "abcd" through "ef" of the next line gives two entries and
    // 2+1+2 = 5 bytes.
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
  // This removes the range takeSelection already clamped and returned, then puts the cursor at its
  // start.
  editorRemoveRange(ed, r);
  ed->cursorCol = r.startCol;
  ed->cursorLine = r.startLine;
  editorPushUndo(ed);
  return {true, redrawScope::all, formatBytes("Cut %ld bytes", bytes)};
}

editOutcome editorPaste(effectEditor* ed) {
  // The first clipboard entry joins the text at the cursor, middle entries become whole lines, and
  // the text that was right of the cursor follows the last entry.
  if (editorClipboard.empty()) return {false, redrawScope::none, "Clipboard empty"};
  if (ed->selecting) editorDeleteSelection(ed);
  std::vector<std::string>& lines = ed->lines;
  // With no lines the cursor line stays 0 and the else branch below inserts the first line.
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
  if (clip.size() == 1) {
    lines[ed->cursorLine] += tail;
    ed->cursorCol = static_cast<int>(headLen + clip[0].size());
  } else {
    auto at = lines.begin() + ed->cursorLine + 1;
    // insert returns where the middle entries begin, so the last entry goes clip.size()-2 past
    // that point. Example: three entries pasted into "abXY" at column 2 give "ab"+e0, e1 and
    // e2+"XY", with the cursor at the end of e2.
    at = lines.insert(at, clip.begin() + 1, clip.end() - 1);
    lines.insert(at + static_cast<std::ptrdiff_t>(clip.size() - 2), clip.back() + tail);
    ed->cursorLine += static_cast<int>(clip.size()) - 1;
    ed->cursorCol = static_cast<int>(clip.back().size());
  }
  editorPushUndo(ed);
  return {true, redrawScope::all, "Pasted"};
}
