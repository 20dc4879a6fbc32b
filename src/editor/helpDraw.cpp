/*
 * Draws the help view: a title row with one title per help page, the shown page's lines from its
 * current scroll, and a footer that tells how to leave. Each row is built as a screenRow and then
 * drawn by drawScreenRow. The terminal cursor is parked at the end.
 */
#include <string>

#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

screenRow helpTitleRow(const helpState& state, int cols, const effectHost* host) {
  screenRow row;
  if (state.pageCount <= 0) return row;
  const int width = cols / state.pageCount;
  const int shown = helpShownPage(state);
  for (int i = 0; i < state.pageCount; i++) {
    std::string title = std::string(state.pages[i][0]).substr(0, static_cast<size_t>(width));
    // Each title starts at its own share of the row.
    const int at = i * cols / state.pageCount;
    const int gap = at - row.length();
    if (gap > 0) row.add(std::string(static_cast<size_t>(gap), ' '), kAttrPlain);
    row.add(title, i == shown ? host->ui->colorAttr[colorPrompt] : kAttrBold);
  }
  return row;
}

screenRow helpBodyRow(const helpState& state, int r, int lines, int cols) {
  screenRow row;
  if (state.pageCount <= 0) return row;
  const helpPage page = state.pages[helpShownPage(state)];
  // Row r shows entry r plus the page's scroll, so with no scroll row 1 shows entry 1. Entry 0 is
  // the title, which the title row shows instead.
  const helpLine line = helpEntry(page, r + helpShownScroll(state, lines));
  if (!line.text.empty())
    row.add(std::string(line.text.substr(0, static_cast<size_t>(std::max(cols, 0)))),
            line.heading ? kAttrBold : kAttrPlain);
  return row;
}

screenRow helpFootRow(const effectHost* host) {
  screenRow row;
  row.add("Hit ESC to return to editor...", host->ui->colorAttr[colorKeys]);
  row.clearAttr = host->ui->colorAttr[colorKeys];
  return row;
}

void helpDraw(const helpState& state, terminalScreen& s, const effectHost* host) {
  drawScreenRow(s, 0, 0, helpTitleRow(state, s.cols(), host));
  for (int r = 1; r <= s.lines() - 2; r++) drawScreenRow(s, r, 0, helpBodyRow(state, r, s.lines(), s.cols()));
  drawScreenRow(s, s.lines() - 1, 0, helpFootRow(host));
  s.parkCursor();
}
