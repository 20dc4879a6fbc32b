/*
 * Moves a cursor through entries laid out row by row, so that a key either moves it or is left for
 * the caller to use.
 */
#include "ui/gridCursor.h"

#include <algorithm>

#include "ui/uiKey.h"

bool moveGridCursor(int key, int& cursor, int length, int columns, int page) {
  switch (key) {
    case keyDown:
    case keyPageDown:
      // Down fails from the last full stretch of columns; with length 10 and columns 4, cursor 5
      // moves to 9 while cursor 6 returns false.
      if (cursor >= length - columns) return false;
      cursor = std::min(cursor + (key == keyDown ? columns : page), length - 1);
      return true;
    case keyUp:
    case keyPageUp:
      if (cursor < columns) return false;
      cursor = std::max(cursor - (key == keyUp ? columns : page), 0);
      return true;
    case keyLeft:
      if (cursor > 0) cursor--;
      return true;
    case keyRight:
      if (cursor < length - 1) cursor++;
      return true;
    case keyHome:
      cursor = 0;
      return true;
    case keyEnd:
      cursor = std::max(length - 1, 0);
      return true;
    default:
      return false;
  }
}
