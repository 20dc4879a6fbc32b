#include "ui/curses/scopeView.h"

#include <curses.h>

#include "app/scope.h"

namespace {

void screenSize(int* lines, int* cols) {
  *lines = LINES;
  *cols = COLS;
}

// The row is written from column 0 of its line; the keyboard pass refreshes
// the screen.
void printRow(int line, const char* text, int count) { mvwaddnstr(stdscr, line, 0, text, count); }

const scopeScreen cursesScreen = {screenSize, printRow};

}  // namespace

void installScopeView() { setScopeScreen(&cursesScreen); }

void removeScopeView() { setScopeScreen(nullptr); }
