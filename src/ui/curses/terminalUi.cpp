#include "ui/terminalUi.h"

#include <curses.h>

#include <mutex>

#include "effects/effectHost.h"
#include "ui/curses/cursesScreen.h"
#include "ui/terminal.h"
#include "ui/uiState.h"

namespace {

cursesScreen terminal;

void setUpColours(effectHost* host) {
  if (has_colors()) {
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_CYAN);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    init_pair(4, COLOR_WHITE, COLOR_RED);
    init_pair(5, COLOR_BLACK, COLOR_WHITE);
    init_pair(6, COLOR_WHITE, COLOR_RED);
    // Pair 7 is never defined and keeps the terminal's own colours.
    for (int i = 1; i <= 7; i++) host->ui->colorAttr[i] = attrPair(i);
  } else {
    host->ui->colorAttr.fill(kAttrPlain);
    host->ui->colorAttr[colorPrompt] = kAttrStandout;
    host->ui->colorAttr[colorHighlight] = kAttrStandout;
  }
}

}  // namespace

void uiInit(effectHost* host, bool restoreLastPreset) {
  if (host->uiActive) return;
  host->uiActive = 1;
  std::unique_lock<std::mutex> guard(host->lock);
  initscr();
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  raw();
  // Escape sequences curses does not know are decoded by the interface,
  // which delivers a lone ESC after its own delay.
  set_escdelay(0);
  uiStateOpen(host);
  setUpColours(host);
  host->ui->screen = &terminal;
  // Audio already runs: the last preset's effects are read and compiled
  // with the hold given up, as a keyboard pass loads them.
  host->passLock = &guard;
  uiStart(host, restoreLastPreset);
  host->passLock = nullptr;
  refresh();
}

void uiExit(effectHost* host) {
  if (!host->uiActive) return;
  host->uiActive = 0;
  std::lock_guard<std::mutex> guard(host->lock);
  uiStateClose(host);
  erase();
  refresh();
  endwin();
}
