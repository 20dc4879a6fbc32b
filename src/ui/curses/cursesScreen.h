// The real terminal through curses (stdscr): the one place where the
// interface's attributes and keys meet curses.
#pragma once

#include "ui/terminalScreen.h"

class cursesScreen : public terminalScreen {
 public:
  int lines() const override;
  int cols() const override;
  void erase() override;
  void put(int row, int col, std::string_view text, uiAttr attr) override;
  void clearToEol(int row, int col, uiAttr background) override;
  void placeCursor(int row, int col) override;
  void repaint() override;
  int readKey() override;
};
