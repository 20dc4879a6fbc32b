// Drawing the editor screen: the title, the text rows with their colours,
// the message row, and the bottom row with the key legend and status.
#include "editor/editorScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/editorEdit.h"
#include "editor/effectEditor.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

namespace {

// Null when there is no host or the host has no screen; every drawing function returns early then.
terminalScreen* screenOf(const effectEditor* ed) { return ed->host ? ed->host->ui->screen : nullptr; }

// While editing, the legend is drawn first and the status text is written over it at cols -
// kStatusFromRight; every other state shows its prompt row instead.
void drawBottomRow(effectEditor* ed, terminalScreen& s) {
  if (ed->promptState == editorPrompt::editing) {
    drawScreenRow(s, s.lines() - 1, 0, editorKeyRow(ed));
    const uiAttr keys = ed->host->ui->colorAttr[colorKeys];
    s.put(s.lines() - 1, s.cols() - kStatusFromRight, editorStatusText(ed), keys);
  } else {
    drawScreenRow(s, s.lines() - 1, 0, editorPromptRow(ed, editorPromptText(ed), editorPromptInput(ed)));
  }
}

}  // namespace

void editorDraw(effectEditor* ed, redrawScope what) {
  terminalScreen* s = screenOf(ed);
  if (!s || what == redrawScope::none) return;
  // Help has its own page, so none of the editor rows are drawn.
  if (ed->promptState == editorPrompt::help) {
    helpDraw(ed->help, *s, ed->host);
    return;
  }
  // Example with 24 rows: 21 text rows show buffer lines topLine to topLine + 20.
  const int textRows = s->lines() - 3;
  if (what == redrawScope::cursorLine) {
    const int line = ed->cursorLine;
    if (line >= ed->topLine && line < ed->topLine + textRows)
      drawScreenRow(*s, line - ed->topLine + 1, 0, editorTextRow(ed, line, s->cols()));
    return;
  }
  drawScreenRow(*s, 0, 0, editorTitleRow(ed, s->cols()));
  // Rows past the end of the text get an empty row from editorTextRow, which blanks them.
  for (int r = 1; r <= textRows; r++) drawScreenRow(*s, r, 0, editorTextRow(ed, ed->topLine + r - 1, s->cols()));
  drawBottomRow(ed, *s);
}

void editorMessage(effectEditor* ed, const std::string& text) {
  terminalScreen* s = screenOf(ed);
  if (!s) return;
  drawScreenRow(*s, s->lines() - 2, 0, editorMessageRow(ed, text, s->cols()));
}

void editorRedrawAll(effectEditor* ed) {
  terminalScreen* s = screenOf(ed);
  if (!s) return;
  // The screen is erased first so nothing left from an earlier size or state stays visible.
  s->erase();
  editorDraw(ed, redrawScope::all);
  if (ed->promptState == editorPrompt::help) return;
  editorMessage(ed, "");
  // Only while editing does editorStatus place the cursor; a prompt puts it after the question and
  // the typed text.
  if (ed->promptState == editorPrompt::editing) editorStatus(ed, cursorMotion::other);
  else s->placeCursor(s->lines() - 1, static_cast<int>((editorPromptText(ed) + editorPromptInput(ed)).size()));
}

namespace {

// The cursor's column within its line, remembering the wanted column over
// short lines during vertical moves.
void settleColumn(effectEditor* ed, cursorMotion motion) {
  // Example: on column 10, Down to a line of length 3 stores wantedCol 10 and shows column 3; a
  // further Down to a longer line restores column 10. Any other motion clears wantedCol to -1.
  const bool vertical = motion == cursorMotion::vertical;
  const int len = editorLineLength(ed, ed->cursorLine);
  if (vertical && ed->wantedCol >= 0) ed->cursorCol = ed->wantedCol;
  if (!vertical) ed->wantedCol = -1;
  if (ed->cursorCol > len) {
    if (vertical) ed->wantedCol = ed->cursorCol;
    ed->cursorCol = len;
  }
  // Keeps the column at 0 or more, e.g. after an empty line.
  ed->cursorCol = std::max(ed->cursorCol, 0);
}

// Scrolls so the cursor is visible; true when the view moved.
bool followCursor(effectEditor* ed, int lines, int cols) {
  const int scroll = ed->hscroll, top = ed->topLine;
  if (ed->cursorCol < ed->hscroll) ed->hscroll = ed->cursorCol;
  else if (ed->cursorCol >= ed->hscroll + cols) ed->hscroll = ed->cursorCol - cols + 1;
  if (ed->cursorLine >= ed->topLine + lines - 3) ed->topLine = ed->cursorLine - lines + 4;
  else if (ed->cursorLine < ed->topLine) ed->topLine = ed->cursorLine;
  ed->topLine = std::max(ed->topLine, 0);
  ed->hscroll = std::max(ed->hscroll, 0);
  return scroll != ed->hscroll || top != ed->topLine;
}

}  // namespace

void editorStatus(effectEditor* ed, cursorMotion motion) {
  settleColumn(ed, motion);
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  if (!s) return;
  // When the view moved, the rows on screen are stale and all are redrawn.
  if (followCursor(ed, s->lines(), s->cols())) editorDraw(ed, redrawScope::all);
  const int col = s->cols() - kStatusFromRight;
  s->put(s->lines() - 1, col, editorStatusText(ed), ed->host->ui->colorAttr[colorKeys]);
  // Clearing after the status text removes characters left by a longer earlier status.
  s->clearToEol(s->lines() - 1, col + static_cast<int>(editorStatusText(ed).size()), ed->host->ui->colorAttr[colorKeys]);
  s->placeCursor(ed->cursorLine - ed->topLine + 1, ed->cursorCol - ed->hscroll);
}

// Example at 40 columns with "Editing effect: " (16 characters): room is 23, so a 30-character
// path shows "..." and its last 19 characters, 38 columns in all.
screenRow editorTitleRow(const effectEditor* ed, int cols) {
  const std::string prefix = ed->dataFileMode ? "Editing data file: " : "Editing effect: ";
  const int room = cols - static_cast<int>(prefix.size()) - 1;
  std::string shown = ed->path;
  if (static_cast<int>(shown.size()) > room) {
    const int tail = std::max(0, cols - static_cast<int>(prefix.size()) - 5);
    shown = "..." + shown.substr(shown.size() - std::min(shown.size(), static_cast<size_t>(tail)));
  }
  screenRow row;
  row.add(prefix + shown, ed->host->ui->colorAttr[colorStatus] | kAttrBold);
  return row;
}

namespace {

// Appends text in attr, joining it to the previous span when that has the
// same attribute.
void append(screenRow& row, std::string_view text, uiAttr attr) {
  // Merging keeps the row short, since effectColours appends one character at a time.
  if (text.empty()) return;
  if (!row.spans.empty() && row.spans.back().attr == attr) row.spans.back().text += text;
  else row.add(std::string(text), attr);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Section and declaration keywords, tried in this order; the first match
// wins.
constexpr const char* kKeywords[] = {"desc:",     "slider1:", "slider2:", "slider3:", "slider4:", "slider5:",
                                     "slider6:",  "slider7:", "slider8:", "filename:", "@init",   "@slider",
                                     "@block",    "@sample",  "@serialize", "@template"};
constexpr const char kOperatorChars[] = "()+*-=/,.|&%;!<>?:^![]";

// Keywords ending in ':' match as a prefix; the section names need the end of the text or a blank
// after them, so "@initx" does not match. Matching runs on the visible text only.
size_t keywordLength(std::string_view text) {
  for (const char* keyword : kKeywords) {
    const size_t n = std::strlen(keyword);
    if (text.substr(0, n) != keyword) continue;
    if (keyword[n - 1] == ':' || text.size() == n || isBlank(text[n])) return n;
  }
  return 0;
}

void effectColours(screenRow& row, std::string_view visible) {
  const size_t keyword = keywordLength(visible);
  append(row, visible.substr(0, keyword), kAttrBold);
  for (size_t i = keyword; i < visible.size(); i++) {
    // strchr also finds the string's terminator, so a NUL byte in the line would count as an
    // operator without the second test.
    const bool op = std::strchr(kOperatorChars, visible[i]) != nullptr && visible[i] != 0;
    append(row, visible.substr(i, 1), op ? kAttrBold : kAttrPlain);
  }
}

// Values are bold, comments plain; a comment that began left of the view
// stays plain.
void dataColours(screenRow& row, std::string_view line, int scroll, std::string_view visible) {
  // The comment starts at the first ';' or '#' of the whole line. Example: "12 ; note" with scroll
  // 1 makes the visible "2 " bold and the rest plain; a scroll past the comment start clamps the
  // bold part to 0.
  const size_t comment = line.find_first_of(";#");
  const long boldEnd = comment == std::string_view::npos ? static_cast<long>(line.size())
                                                          : static_cast<long>(comment);
  const size_t bold = static_cast<size_t>(std::clamp(boldEnd - scroll, 0L, static_cast<long>(visible.size())));
  append(row, visible.substr(0, bold), kAttrBold);
  append(row, visible.substr(bold), kAttrPlain);
}

// The selected part in the selection colour, the rest plain; an empty
// selected part at the end of the text shows as one highlighted blank.
void selectionColours(screenRow& row, const effectEditor* ed, int line, std::string_view visible,
                      const textRange& r) {
  // The first line of the range starts at startCol, the last ends at endCol, and lines between are
  // selected whole; the columns are then shifted by hscroll and clamped into the visible text.
  const int len = editorLineLength(ed, line);
  const int from = line == r.startLine ? r.startCol : 0;
  const int to = line == r.endLine ? r.endCol : len;
  const uiAttr selected = ed->host->ui->colorAttr[colorPrompt];
  const int shownFrom = std::clamp(from - ed->hscroll, 0, static_cast<int>(visible.size()));
  const int shownTo = std::clamp(to - ed->hscroll, shownFrom, static_cast<int>(visible.size()));
  append(row, visible.substr(0, shownFrom), kAttrPlain);
  append(row, visible.substr(shownFrom, shownTo - shownFrom), selected);
  append(row, visible.substr(shownTo), kAttrPlain);
  // Example: an empty line inside the range has from = to = len = 0 and shows as one highlighted
  // blank, but only when its end is in view.
  if (from >= to && from == len && from >= ed->hscroll) append(row, " ", selected);
}

}  // namespace

// visible stays empty when the scroll is at or past the line's end, and holds at most cols - 1
// characters.
screenRow editorTextRow(const effectEditor* ed, int line, int cols) {
  screenRow row;
  if (line < 0 || line >= static_cast<int>(ed->lines.size())) return row;
  const std::string_view text = ed->lines[line];
  std::string_view visible;
  if (ed->hscroll < static_cast<int>(text.size()))
    visible = text.substr(static_cast<size_t>(ed->hscroll), static_cast<size_t>(std::max(cols - 1, 0)));
  if (ed->selecting) {
    const textRange r = editorSelectionRange(ed);
    // On lines of a non-empty selection the selection colours replace the syntax colours.
    if (!r.empty() && line >= r.startLine && line <= r.endLine) {
      selectionColours(row, ed, line, visible, r);
      return row;
    }
  }
  if (ed->dataFileMode) dataColours(row, text, ed->hscroll, visible);
  else effectColours(row, visible);
  return row;
}

screenRow editorKeyRow(const effectEditor* ed) {
  const uiAttr keys = ed->host->ui->colorAttr[colorKeys];
  screenRow row;
  // clearAttr fills the rest of the row in the legend colour.
  row.clearAttr = keys;
  if (ed->selecting) {
    row.add("SELECTING - ESC-cancel, Ctrl+C,X,V, etc", keys);
    return row;
  }
  // Reads "KEYS: F1(Help) Ctrl+Save Ctrl+Quit Ctrl+sElect" with the keys
  // in bold.
  row.add("KEYS: ", keys).add("F1", keys | kAttrBold).add("(Help) ", keys);
  row.add("Ctrl+S", keys | kAttrBold).add("ave ", keys);
  row.add("Ctrl+Q", keys | kAttrBold).add("uit ", keys);
  row.add("Ctrl+", keys | kAttrBold).add("s", keys).add("E", keys | kAttrBold).add("lect ", keys);
  return row;
}

std::string editorStatusText(const effectEditor* ed) {
  char text[96];
  std::snprintf(text, sizeof text, "Line %d/%d, Col %d [%s%s]%s", ed->cursorLine + 1,
                static_cast<int>(ed->lines.size()), ed->cursorCol, overwriteMode ? "OVR" : "INS",
                autoRecompile && !ed->dataFileMode ? "-R" : "", editorModified(ed) ? "M" : "");
  return text;
}

screenRow editorMessageRow(const effectEditor* ed, const std::string& text, int cols) {
  screenRow row;
  // Empty text gives an empty row, which drawScreenRow draws as a blank line.
  if (!text.empty())
    row.add(text.substr(0, static_cast<size_t>(std::max(cols - 2, 0))), ed->host->ui->colorAttr[colorPrompt]);
  return row;
}

screenRow editorPromptRow(const effectEditor* ed, const std::string& prompt, const std::string& typed) {
  screenRow row;
  row.add(prompt + typed, ed->host->ui->colorAttr[colorPrompt]);
  return row;
}

// Both find states share one question; editing and help have none, so "" is returned.
std::string editorPromptText(const effectEditor* ed) {
  switch (ed->promptState) {
    case editorPrompt::savePrompt: return "Effect modified: Save (y/n/C)? ";
    case editorPrompt::findFresh:
    case editorPrompt::findTyping: return "Find string (ESC to cancel): ";
    case editorPrompt::saveAsName: return "Save as new name (ESC to cancel): ";
    case editorPrompt::confirmCreate:
      return ed->dataFileMode ? "Create new data file (changes to last data file will be lost)? (Y/n)? "
                              : "Create new effect (changes to last effect will be lost)? (Y/n)? ";
    case editorPrompt::confirmOverwrite:
      return ed->dataFileMode ? "New data file name already exists, overwrite? (y/N)? "
                              : "New effect name already exists, overwrite? (y/N)? ";
    case editorPrompt::editing:
    case editorPrompt::help: break;
  }
  return "";
}

// Only the find and save-as prompts take typed text; the others show none.
std::string editorPromptInput(const effectEditor* ed) {
  switch (ed->promptState) {
    case editorPrompt::findFresh:
    case editorPrompt::findTyping: return findString;
    case editorPrompt::saveAsName: return ed->nameBuffer;
    default: return "";
  }
}
