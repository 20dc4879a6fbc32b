#include "ui/terminalUi.h"

#include <curses.h>

#include <cstring>
#include <mutex>

#include "app/effectHost.h"
#include "effects/restoreLastPreset.h"
#include "ui/curses/scopeView.h"
#include "ui/titleLine.h"

// Writes text at row, cut to what fits before the last column.
static void drawRow(int row, const char* text, int maxChars) {
  if (row < 0 || row >= LINES || maxChars <= 0) return;
  move(row, 0);
  waddnstr(stdscr, text, maxChars);
  wclrtoeol(stdscr);
}

static void parkCursor() { move(LINES - 1, COLS - 1); }

static void drawStatusLine(effectHost* host) {
  const std::string text = statusLineText(host);
  const chtype attr = static_cast<chtype>(host->colorAttr[6]);
  wbkgdset(stdscr, attr);
  wattrset(stdscr, attr);
  drawRow(0, text.c_str(), COLS - 1);
  wbkgdset(stdscr, 0);
  wattrset(stdscr, 0);
}

// The main screen as far as it exists so far: status line, the empty-queue
// notice, the message line and the title line.
static void drawMainScreen(effectHost* host) {
  erase();
  drawStatusLine(host);
  if (host->queue.empty()) {
    static const char notice[] = "No effects active -- hit A to add an effect";
    int len = static_cast<int>(std::strlen(notice));
    if (len > COLS) len = COLS;
    wattrset(stdscr, static_cast<chtype>(host->colorAttr[6]));
    mvwaddnstr(stdscr, (LINES - 3) / 2 + 1, (COLS - len) / 2, notice, len);
    wattrset(stdscr, 0);
  }
  if (host->statusText[0]) {
    wattrset(stdscr, static_cast<chtype>(host->colorAttr[2]));
    mvwaddnstr(stdscr, LINES - 3, 0, host->statusText, COLS - 10);
    wattrset(stdscr, 0);
  }
  drawRow(LINES - 1, host->titleText, COLS - 1);
  parkCursor();
}

void uiInit(effectHost* host) {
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
  set_escdelay(0);
  installScopeView();
  if (has_colors()) {
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_CYAN);
    init_pair(3, COLOR_WHITE, COLOR_BLUE);
    init_pair(4, COLOR_WHITE, COLOR_RED);
    init_pair(5, COLOR_BLACK, COLOR_WHITE);
    init_pair(6, COLOR_WHITE, COLOR_RED);
    for (int i = 1; i <= 7; i++) host->colorAttr[i] = COLOR_PAIR(i);
  } else {
    host->colorAttr[2] = A_STANDOUT;
    host->colorAttr[5] = A_STANDOUT;
  }
  // Audio already runs: the last preset's effects are read and compiled
  // with the hold given up, as a keyboard pass loads them.
  host->passLock = &guard;
  restoreLastPreset(host);
  host->passLock = nullptr;
  host->sliderColumn = COLS / 4;
  drawMainScreen(host);
  refresh();
  host->bytesPer10ms = host->nch * (host->bps / 8) * host->srate / 100;
}

void uiExit(effectHost* host) {
  if (!host->uiActive) return;
  host->uiActive = 0;
  std::lock_guard<std::mutex> guard(host->lock);
  removeScopeView();
  erase();
  refresh();
  endwin();
}

void uiStep(effectHost* host, int refresh) {
  std::lock_guard<std::mutex> guard(host->lock);
  host->refreshCountdown = host->bytesPer10ms;
  if (refresh && host->redrawPending) {
    host->redrawPending = 0;
    drawMainScreen(host);
  }
  for (int i = 0; i < 16; i++) {
    const int key = wgetch(stdscr);
    if (key == ERR) break;
    if (key == 'q' || key == 'Q') {
      // Refused silently while quitting is locked.
      if (!host->noQuit) host->quitRequests = host->quitRequests + 1;
    } else if (key == 12) {  // Ctrl+L repaints the whole terminal
      wrefresh(curscr);
    }
  }
}
