/*
 * Decides whether the terminal meets the minimum size, and draws the notice shown when it does
 * not.
 */
#include "ui/terminalSize.h"

#include <algorithm>
#include <string_view>

#include "ui/terminalScreen.h"

bool terminalTooSmall(const terminalScreen& screen) {
  return screen.lines() < kMinScreenLines || screen.cols() < kMinScreenCols;
}

void drawTooSmall(terminalScreen& screen) {
  static constexpr std::string_view notice = "Terminal too small";
  const int cols = screen.cols();
  // On a screen narrower than the notice, the text is cut to the width and starts at column 0.
  const int len = std::min(static_cast<int>(notice.size()), cols);
  screen.erase();
  screen.put(screen.lines() / 2, (cols - len) / 2, notice.substr(0, static_cast<size_t>(std::max(len, 0))),
             kAttrPlain);
  screen.parkCursor();
}
