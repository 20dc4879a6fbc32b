// What the interface needs of a terminal: its size, writing text with an
// attribute, clearing, the cursor and reading keys. The curses front end
// implements it for the real terminal and memoryScreen for tests, so every
// screen of the program is drawn and driven by the same code in both.
// Nothing is pushed to the terminal until the next readKey (as curses does
// with a non-blocking wgetch), except by repaint.
#pragma once

#include <string_view>

#include "ui/uiAttr.h"

class terminalScreen {
 public:
  virtual ~terminalScreen() = default;
  virtual int lines() const = 0;
  virtual int cols() const = 0;
  // Blanks the whole screen in plain attributes.
  virtual void erase() = 0;
  // Writes text from (row, col) in attr, cut at the right edge. Rows and
  // columns outside the screen draw nothing.
  virtual void put(int row, int col, std::string_view text, uiAttr attr) = 0;
  // Blanks (row, col) to the end of the row with the given background.
  virtual void clearToEol(int row, int col, uiAttr background) = 0;
  virtual void placeCursor(int row, int col) = 0;
  // Repaints the whole terminal from scratch (Ctrl+L).
  virtual void repaint() = 0;
  // The next key as a uiKey code, or kNoKey when none is waiting; never blocks.
  virtual int readKey() = 0;

  // The cursor's resting place after every drawing operation.
  void parkCursor() { placeCursor(lines() - 1, cols() - 1); }
};
