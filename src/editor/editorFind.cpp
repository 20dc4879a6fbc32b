// The find prompt and searching.
#include <cctype>
#include <string_view>

#include "editor/editorKeys.h"
#include "editor/editorScreen.h"
#include "editor/editorShared.h"
#include "ui/uiKey.h"

namespace {

// Compares byte by byte with case folded; the unsigned char casts keep bytes above 127 valid input
// for tolower. The caller must keep at + what.size() within the line, as findIn's loop bound does.
bool matchesAt(std::string_view line, size_t at, std::string_view what) {
  for (size_t i = 0; i < what.size(); i++)
    if (std::tolower(static_cast<unsigned char>(line[at + i])) != std::tolower(static_cast<unsigned char>(what[i])))
      return false;
  return true;
}

// The first position from `from` on where the whole string fits and
// matches; -1 when there is none.
int findIn(std::string_view line, int from, std::string_view what) {
  if (what.size() > line.size()) return -1;
  // Scans left to right, so the first match wins: for line "abcab", from 1 and "AB", positions 1
  // and 2 fail and 3 is returned; position 4 is never tried since 4 + 2 > 5.
  for (size_t at = static_cast<size_t>(std::max(from, 0)); at + what.size() <= line.size(); at++)
    if (matchesAt(line, at, what)) return static_cast<int>(at);
  return -1;
}

bool search(effectEditor* ed, int fromLine, int fromCol, int toLine, int* line, int* col) {
  // Only the starting line honours fromCol; later lines are searched from column 0, and toLine is
  // also cut to the last existing line.
  for (int l = fromLine; l <= toLine && l < static_cast<int>(ed->lines.size()); l++) {
    const int at = findIn(ed->lines[l], l == fromLine ? fromCol : 0, findString);
    if (at >= 0) {
      *line = l;
      *col = at;
      return true;
    }
  }
  return false;
}

}  // namespace

void editorFindNext(effectEditor* ed) {
  if (findString.empty()) {
    editorMessage(ed, "No search string");
    editorStatus(ed, 0);
    return;
  }
  int line = 0, col = 0;
  bool wrapped = false;
  // The first pass starts one column past the cursor, so a match under the cursor is skipped and
  // repeated presses step onward.
  bool found = search(ed, ed->cursorLine, ed->cursorCol + 1, static_cast<int>(ed->lines.size()) - 1, &line, &col);
  if (!found && (ed->cursorLine != 0 || ed->cursorCol != 0)) {
    found = search(ed, 0, 0, ed->cursorLine, &line, &col);
    wrapped = found;
  }
  if (found) {
    ed->cursorLine = line;
    ed->cursorCol = col;
  }
  editorDraw(ed, -1);
  editorMessage(ed, found ? "Found " + std::string(wrapped ? "(wrapped) " : "") + "'" + findString + "'"
                          : "String '" + findString + "' not found");
  editorStatus(ed, 0);
}

void editorOpenFind(effectEditor* ed) {
  editorMessage(ed, "");
  ed->promptState = editorPrompt::findFresh;
  editorDrawPrompt(ed);
}

int editorFindKey(effectEditor* ed, int key) {
  if (key == '\r' || key == '\n') {
    ed->promptState = editorPrompt::editing;
    editorFindNext(ed);
    return kEditorKeep;
  }
  if (key == keyEsc) {
    ed->promptState = editorPrompt::editing;
    editorDraw(ed, -1);
    editorMessage(ed, "Find cancelled.");
    editorStatus(ed, 0);
    return kEditorKeep;
  }
  if (key == keyBackspace || key == 8) {
    if (!findString.empty()) findString.pop_back();
    ed->promptState = editorPrompt::findTyping;
  } else if (isPrintableKey(key)) {
    // The first character typed into a fresh prompt replaces the old
    // string; Backspace edits it instead.
    if (ed->promptState == editorPrompt::findFresh) findString.assign(1, static_cast<char>(key));
    else if (findString.size() < kFindStringMax) findString.push_back(static_cast<char>(key));
    ed->promptState = editorPrompt::findTyping;
  } else {
    return kEditorKeep;
  }
  editorDrawPrompt(ed);
  return kEditorKeep;
}
