/*
 * Turns one key press into a help action, applies it to the shared positions, and redraws only
 * when the action changed the view.
 */
#include "editor/helpView.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"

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
    // Ctrl+Q leaves like ESC, and every other key is ignored without a redraw.
    default: return key == ctrlKey('Q') ? helpAction::leave : helpAction::none;
  }
}

}  // namespace

int helpKey(const helpState& state, int key, terminalScreen& s, const effectHost* host) {
  bool redraw = false;
  const int result = helpApply(state, actionOf(key), s.lines(), &redraw);
  if (redraw) helpDraw(state, s, host);
  return result;
}
