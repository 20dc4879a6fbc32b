// A terminal in memory: a grid of characters and attributes and a queue of
// keys. Tests draw every screen on it and read it back cell by cell; it
// follows the same rules as the curses front end (text cut at the right
// edge, nothing drawn outside the grid).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ui/terminalScreen.h"

class memoryScreen : public terminalScreen {
 public:
  memoryScreen(int lines, int cols);

  int lines() const override { return lines_; }
  int cols() const override { return cols_; }
  void erase() override;
  void put(int row, int col, std::string_view text, uiAttr attr) override;
  void clearToEol(int row, int col, uiAttr background) override;
  void placeCursor(int row, int col) override;
  void repaint() override { repaints_++; }
  int readKey() override;

  // A new size; the content is blanked, as after a terminal resize.
  void resize(int lines, int cols);
  void pushKey(int key) { keys_.push_back(key); }
  void pushKeys(std::string_view text);
  int pendingKeys() const { return static_cast<int>(keys_.size()); }

  // Row r as text, full width (blank cells are spaces).
  std::string rowText(int r) const;
  // Row r from column c, with trailing blanks removed.
  std::string textAt(int r, int c = 0) const;
  uiAttr attrAt(int r, int c) const;
  // The whole screen, rows joined by line feeds, trailing blanks removed.
  std::string dump() const;
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  int repaints() const { return repaints_; }

 private:
  int lines_, cols_;
  std::vector<char> chars_;
  std::vector<uiAttr> attrs_;
  std::deque<int> keys_;
  int cursorRow_ = 0, cursorCol_ = 0;
  int repaints_ = 0;
};
