/*
 * Builds one screen row of the editor's text as attributed spans, showing only the columns from
 * hscroll on. A line inside a non-empty selection is coloured by the selection alone. Otherwise
 * data files show values bold and comments plain, and effect source shows a leading section
 * keyword and each operator character bold. Neighbouring spans with the same attribute are merged
 * as they are appended.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "editor/editorEdit.h"
#include "editor/editorRows.h"
#include "effects/effectHost.h"
#include "ui/uiState.h"

namespace {

// Appends text in attr, joining it to the previous span when that has the
// same attribute.
void append(screenRow& row, std::string_view text, uiAttr attr) {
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

size_t keywordLength(std::string_view text) {
  for (const char* keyword : kKeywords) {
    const size_t n = std::strlen(keyword);
    if (text.substr(0, n) != keyword) continue;
    // A keyword ending in ':' matches as a prefix, so "slider1:" is bolded with whatever follows.
    // An '@' section needs the line to end or a blank to follow, so "@initx" is not bolded.
    if (keyword[n - 1] == ':' || text.size() == n || isBlank(text[n])) return n;
  }
  return 0;
}

void effectColours(screenRow& row, std::string_view visible) {
  const size_t keyword = keywordLength(visible);
  append(row, visible.substr(0, keyword), kAttrBold);
  for (size_t i = keyword; i < visible.size(); i++) {
    // strchr also finds the string's terminating NUL, so a NUL character in the line has to be
    // excluded separately.
    const bool op = std::strchr(kOperatorChars, visible[i]) != nullptr && visible[i] != 0;
    append(row, visible.substr(i, 1), op ? kAttrBold : kAttrPlain);
  }
}

// Values are bold, comments plain; a comment that began left of the view
// stays plain.
void dataColours(screenRow& row, std::string_view line, int scroll, std::string_view visible) {
  // The comment is found in the whole line, and subtracting the scroll maps it into the view.
  // Example: with a comment at column 10, hscroll 4 shows 6 bold characters and hscroll 12 shows
  // none.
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
  const int len = editorLineLength(ed, line);
  const int from = line == r.startLine ? r.startCol : 0;
  const int to = line == r.endLine ? r.endCol : len;
  const uiAttr selected = ed->host->ui->colorAttr[colorPrompt];
  const int shownFrom = std::clamp(from - ed->hscroll, 0, static_cast<int>(visible.size()));
  const int shownTo = std::clamp(to - ed->hscroll, shownFrom, static_cast<int>(visible.size()));
  append(row, visible.substr(0, shownFrom), kAttrPlain);
  append(row, visible.substr(shownFrom, shownTo - shownFrom), selected);
  append(row, visible.substr(shownTo), kAttrPlain);
  // An empty selected part at a line's end would show nothing, so a blank cell marks it, unless
  // that spot is scrolled off to the left.
  if (from >= to && from == len && from >= ed->hscroll) append(row, " ", selected);
}

}  // namespace

screenRow editorTextRow(const effectEditor* ed, int line, int cols) {
  screenRow row;
  if (line < 0 || line >= static_cast<int>(ed->lines.size())) return row;
  const std::string_view text = ed->lines[line];
  std::string_view visible;
  if (ed->hscroll < static_cast<int>(text.size()))
    visible = text.substr(static_cast<size_t>(ed->hscroll), static_cast<size_t>(std::max(cols - 1, 0)));
  if (ed->selecting) {
    const textRange r = editorSelectionRange(ed);
    // Selected lines get only the selection colours, with no keyword or data highlighting.
    if (!r.empty() && line >= r.startLine && line <= r.endLine) {
      selectionColours(row, ed, line, visible, r);
      return row;
    }
  }
  if (ed->dataFileMode) dataColours(row, text, ed->hscroll, visible);
  else effectColours(row, visible);
  return row;
}
