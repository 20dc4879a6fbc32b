/*
 * Keeps the help viewer's page and scroll positions and applies navigation actions to them,
 * clamping each against the set and terminal size now in use. helpApply reads the clamped page and
 * scroll through helpShownPage and helpShownScroll, and writes back only the global that the
 * action changes.
 */
#include "editor/helpState.h"

#include <algorithm>

int helpCurrentPage = 0;
std::array<int, kHelpMaxPages> helpScroll{};

void resetHelpPositions() {
  helpCurrentPage = 0;
  helpScroll.fill(0);
}

int helpShownPage(const helpState& state) {
  if (state.pageCount <= 0) return 0;
  return std::clamp(helpCurrentPage, 0, state.pageCount - 1);
}

// Two rows go to the title and the foot. For example, 30 entries on 24 lines give 30 - 24 + 2 = 8.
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

int helpApply(const helpState& state, helpAction action, int lines, bool* redraw) {
  *redraw = false;
  if (state.pageCount <= 0) return action == helpAction::leave ? -1 : 0;
  const int page = helpShownPage(state);
  const int entries = static_cast<int>(state.pages[page].size());
  const int s = helpShownScroll(state, lines);
  const int top = helpMaxScroll(entries, lines);
  // The number of text rows, so a page step moves by one full screen of text.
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
      // scrollTo clamps page steps, so pageUp from scroll 3 with 22 body rows lands on 0 and not
      // on -19.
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
