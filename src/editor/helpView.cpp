// The help viewer: the shared page and scroll positions, the two page
// sets, and drawing and keys.
#include "editor/helpView.h"

#include <algorithm>
#include <string>

#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

// Shared by every help set and kept between openings of the viewer. resetHelpPositions puts both
// back to the first page, scrolled to the top.
int helpCurrentPage = 0;
std::array<int, kHelpMaxPages> helpScroll{};

void resetHelpPositions() {
  helpCurrentPage = 0;
  helpScroll.fill(0);
}

// The stored index is clamped, not rewritten. So after index 3 in the four-page set, the two-page
// set shows index 1, and the larger set still finds index 3 unless the user changed pages in
// between.
int helpShownPage(const helpState& state) {
  if (state.pageCount <= 0) return 0;
  return std::clamp(helpCurrentPage, 0, state.pageCount - 1);
}

int helpMaxScroll(int entries, int lines) { return std::max(0, entries - lines + 2); }

int helpShownScroll(const helpState& state, int lines) {
  const int page = helpShownPage(state);
  const int entries = static_cast<int>(state.pages[page].size());
  return std::clamp(helpScroll[page], 0, helpMaxScroll(entries, lines));
}

helpLine helpEntry(helpPage page, int entry) {
  if (entry < 0 || entry >= static_cast<int>(page.size())) return {};
  std::string_view text = page[entry];
  if (!text.empty() && text[0] == '!') return {text.substr(1), true};
  return {text, false};
}

// Works on the clamped page and scroll, so a stale value from the other set or from a taller
// terminal is stored clamped by the first move that changes it. An action that changes nothing
// leaves redraw false.
int helpApply(const helpState& state, helpAction action, int lines, bool* redraw) {
  *redraw = false;
  if (state.pageCount <= 0) return action == helpAction::leave ? -1 : 0;
  const int page = helpShownPage(state);
  const int entries = static_cast<int>(state.pages[page].size());
  const int s = helpShownScroll(state, lines);
  const int top = helpMaxScroll(entries, lines);
  const int body = lines - 2;
  auto scrollTo = [&](int to) {
    helpScroll[page] = std::clamp(to, 0, top);
    *redraw = true;
  };
  switch (action) {
    case helpAction::leave:
      return -1;
    case helpAction::prevPage:
      if (page > 0) {
        helpCurrentPage = page - 1;
        *redraw = true;
      }
      break;
    case helpAction::nextPage:
      if (page < state.pageCount - 1) {
        helpCurrentPage = page + 1;
        *redraw = true;
      }
      break;
    case helpAction::lineUp:
      if (s > 0) scrollTo(s - 1);
      break;
    case helpAction::pageUp:
      if (s > 0) scrollTo(s - body);
      break;
    case helpAction::lineDown:
      if (s < top) scrollTo(s + 1);
      break;
    case helpAction::pageDown:
      if (s < top) scrollTo(s + body);
      break;
    case helpAction::none:
      break;
  }
  return 0;
}

helpState effectHelpSet() {
  return {4, {helpEffectControlsPage, helpEffectFormatPage, helpCodeFormatPage, helpReferencePage}};
}

helpState dataFileHelpSet() { return {2, {helpDataControlsPage, helpTextFileFormatPage, {}, {}}}; }

screenRow helpTitleRow(const helpState& state, int cols, const effectHost* host) {
  screenRow row;
  if (state.pageCount <= 0) return row;
  // Each title is cut to an even share of the width. For example, 80 columns and 4 pages give 20
  // columns each.
  const int width = cols / state.pageCount;
  const int shown = helpShownPage(state);
  for (int i = 0; i < state.pageCount; i++) {
    std::string title = std::string(state.pages[i][0]).substr(0, static_cast<size_t>(width));
    // Each title starts at its own share of the row.
    const int at = i * cols / state.pageCount;
    // Titles start at i * cols / pageCount, with the multiplication done first. With 82 columns
    // and 4 pages they start at 0, 20, 41 and 61. Spaces are added only when the row so far ends
    // before that start.
    const int gap = at - row.length();
    if (gap > 0) row.add(std::string(static_cast<size_t>(gap), ' '), kAttrPlain);
    // The shown page's colour is read through host->ui, so host and its ui must not be null here.
    row.add(title, i == shown ? host->ui->colorAttr[colorPrompt] : kAttrBold);
  }
  return row;
}

screenRow helpBodyRow(const helpState& state, int r, int lines, int cols) {
  screenRow row;
  if (state.pageCount <= 0) return row;
  const helpPage page = state.pages[helpShownPage(state)];
  // Screen row r shows entry r + scroll, so with scroll 0 row 1 shows entry 1 and the title entry
  // never appears in the body. Past the page's end, helpEntry returns empty text and the row stays
  // blank.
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
  // Every body row is drawn, empty ones included, between the title in row 0 and the foot in the
  // last row.
  for (int r = 1; r <= s.lines() - 2; r++) drawScreenRow(s, r, 0, helpBodyRow(state, r, s.lines(), s.cols()));
  drawScreenRow(s, s.lines() - 1, 0, helpFootRow(host));
  s.parkCursor();
}

namespace {

helpAction actionOf(int key) {
  switch (key) {
    case keyEsc: return helpAction::leave;
    case keyLeft: return helpAction::prevPage;
    case keyRight: return helpAction::nextPage;
    case keyUp: return helpAction::lineUp;
    case keyDown: return helpAction::lineDown;
    case keyPageUp: return helpAction::pageUp;
    case keyPageDown: return helpAction::pageDown;
    default: return key == ctrlKey('Q') ? helpAction::leave : helpAction::none;
  }
}

}  // namespace

// Called once per key. An ignored key, or a move blocked at the first or last page or at a scroll
// end, returns 0 with no redraw.
int helpKey(const helpState& state, int key, terminalScreen& s, const effectHost* host) {
  bool redraw = false;
  const int result = helpApply(state, actionOf(key), s.lines(), &redraw);
  if (redraw) helpDraw(state, s, host);
  return result;
}
