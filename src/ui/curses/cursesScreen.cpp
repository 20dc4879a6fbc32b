/*
 * Implements terminalScreen on curses' stdscr. Every write is clipped to the screen and made
 * printable, and interface attributes become a colour pair plus bold and standout. Curses key
 * codes become the interface's own key values. Writes set an attribute or background only for
 * their own text and reset it to 0 afterwards, so no call leaves one behind for the next.
 */
#include "ui/curses/cursesScreen.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "ui/uiKey.h"

namespace {

chtype cursesAttr(uiAttr attr) {
  chtype a = COLOR_PAIR(pairOf(attr));
  if (attr & kAttrBold) a |= A_BOLD;
  if (attr & kAttrStandout) a |= A_STANDOUT;
  return a;
}

// Bytes outside printable ASCII would take several cells in curses' own
// notation (^X, M-x) and push the rest of the row out of place.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return out;
}

int keyFromCurses(int c) {
  if (c == ERR) return kNoKey;
  // Plain bytes pass through as they are, control characters and Escape included; only curses'
  // special codes above 255 are translated.
  if (c >= 0 && c <= 255) return c;
  // KEY_F(3) becomes functionKey(3); function keys past 12 fall through to keyUnknown.
  if (c >= KEY_F(1) && c <= KEY_F(12)) return functionKey(c - KEY_F(1) + 1);
  switch (c) {
    case KEY_UP: return keyUp;
    case KEY_DOWN: return keyDown;
    case KEY_LEFT: return keyLeft;
    case KEY_RIGHT: return keyRight;
    case KEY_HOME: return keyHome;
    case KEY_END: return keyEnd;
    case KEY_PPAGE: return keyPageUp;
    case KEY_NPAGE: return keyPageDown;
    case KEY_IC: return keyInsert;
    case KEY_DC: return keyDelete;
    case KEY_BACKSPACE: return keyBackspace;
    case KEY_ENTER: return '\r';
    case KEY_RESIZE: return keyResize;
    case KEY_SR: return keyShiftUp;
    case KEY_SF: return keyShiftDown;
    case KEY_SLEFT: return keyShiftLeft;
    case KEY_SRIGHT: return keyShiftRight;
    case KEY_SHOME: return keyShiftHome;
    case KEY_SEND: return keyShiftEnd;
    case KEY_SUSPEND: return keySuspend;
    default: return keyUnknown;
  }
}

}  // namespace

int cursesScreen::lines() const { return LINES; }

int cursesScreen::cols() const { return COLS; }

void cursesScreen::erase() {
  // Background and attribute are reset first, so werase fills the screen with uncoloured blanks.
  wbkgdset(stdscr, 0);
  wattrset(stdscr, 0);
  werase(stdscr);
}

void cursesScreen::put(int row, int col, std::string_view text, uiAttr attr) {
  if (row < 0 || row >= LINES || col < 0 || col >= COLS || text.empty()) return;
  // Text is cut to the columns left in the row before the bytes are mapped, so it never wraps: at
  // column 75 of 80, 5 characters are kept.
  const std::string shown = printable(text.substr(0, static_cast<size_t>(COLS - col)));
  wattrset(stdscr, cursesAttr(attr));
  mvwaddnstr(stdscr, row, col, shown.c_str(), static_cast<int>(shown.size()));
  wattrset(stdscr, 0);
}

void cursesScreen::clearToEol(int row, int col, uiAttr background) {
  if (row < 0 || row >= LINES || col < 0 || col >= COLS) return;
  // wclrtoeol fills with the window background, so setting it here colours the rest of the row.
  wbkgdset(stdscr, cursesAttr(background));
  wmove(stdscr, row, col);
  wclrtoeol(stdscr);
  wbkgdset(stdscr, 0);
}

void cursesScreen::placeCursor(int row, int col) {
  wmove(stdscr, std::clamp(row, 0, std::max(LINES - 1, 0)), std::clamp(col, 0, std::max(COLS - 1, 0)));
}

// Redraws the whole physical screen from curscr, whatever curses believes is already shown.
void cursesScreen::repaint() { wrefresh(curscr); }

int cursesScreen::readKey() { return keyFromCurses(wgetch(stdscr)); }
