/*
 * Handles the cursor-movement keys: the arrows, Home, End, Page Up and Page Down, each optionally
 * shifted. plainKey maps a shifted key to its plain one and reports the shift, which starts a
 * selection anchored where the cursor stood. pageDown and pageUp move the cursor and topLine by a
 * screenful measured from the screen height, or 24 rows without a screen. After the move,
 * editorStatus settles the column and scrolls. While selecting, the selection end then copies the
 * settled cursor and the whole screen is redrawn so the highlight follows.
 */
#include <algorithm>

#include "editor/editorKeys.h"
#include "editor/editorScreen.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// A shifted movement key moves like the plain one and selects on the way.
int plainKey(int key, bool* shifted) {
  *shifted = true;
  // shifted is set first and cleared only in the default case, so every shifted key reports true.
  switch (key) {
    case keyShiftUp: return keyUp;
    case keyShiftDown: return keyDown;
    case keyShiftLeft: return keyLeft;
    case keyShiftRight: return keyRight;
    case keyShiftHome: return keyHome;
    case keyShiftEnd: return keyEnd;
    default: *shifted = false; return key;
  }
}

// With no host or no screen the page keys still work, as if the terminal had 24 rows.
int screenLines(const effectEditor* ed) {
  return ed->host && ed->host->ui->screen ? ed->host->ui->screen->lines() : 24;
}

// An empty buffer still gives 0, so the cursor never goes negative.
int lastLine(const effectEditor* ed) { return std::max(0, static_cast<int>(ed->lines.size()) - 1); }

void pageDown(effectEditor* ed) {
  const int lines = screenLines(ed);
  const int last = ed->topLine + lines - 4;  // the last visible line
  if (ed->cursorLine < last) {
    ed->cursorLine = last;
  } else {
    ed->topLine = ed->cursorLine + 1;
    ed->cursorLine += lines - 3;
  }
  ed->cursorLine = std::min(ed->cursorLine, lastLine(ed));
}

// A cursor below the top line jumps to it; one already at the top moves up lines-3 lines and
// becomes the new top. Example with 24 rows: top and cursor at 30 both become 9.
void pageUp(effectEditor* ed) {
  if (ed->topLine < ed->cursorLine) {
    ed->cursorLine = ed->topLine;
  } else {
    ed->cursorLine = std::max(0, ed->cursorLine - (screenLines(ed) - 3));
    ed->topLine = ed->cursorLine;
  }
}

}  // namespace

bool editorMoveKey(effectEditor* ed, int key) {
  bool shifted;
  key = plainKey(key, &shifted);
  int vertical = 0;
  bool redraw = false;
  const bool moves = key == keyLeft || key == keyRight || key == keyHome || key == keyEnd || key == keyUp ||
                     key == keyDown || key == keyPageUp || key == keyPageDown;
  if (!moves) return false;
  // The anchor is set only on the first shifted move, so later shifted moves extend from the same
  // start.
  if (shifted && !ed->selecting) {
    ed->selecting = 1;
    ed->anchorCol = ed->cursorCol;
    ed->anchorLine = ed->cursorLine;
  }
  switch (key) {
    case keyLeft: ed->cursorCol = std::max(0, ed->cursorCol - 1); break;
    case keyRight: ed->cursorCol++; break;
    case keyHome: ed->cursorCol = 0; break;
    case keyEnd: ed->cursorCol = editorLineLength(ed, ed->cursorLine); break;
    case keyUp:
      if (ed->cursorLine > 0) ed->cursorLine--;
      vertical = 1;
      break;
    case keyDown:
      ed->cursorLine = std::max(0, std::min(ed->cursorLine + 1, lastLine(ed)));
      vertical = 1;
      break;
    case keyPageDown: pageDown(ed); vertical = 1; redraw = true; break;
    case keyPageUp: pageUp(ed); vertical = 1; redraw = true; break;
  }
  // editorStatus runs before endCol is copied, so the selection ends on the clamped column, not
  // one past the line's end after Right.
  if (redraw) editorDraw(ed, -1);
  editorStatus(ed, vertical);
  if (ed->selecting) {
    ed->endCol = ed->cursorCol;
    ed->endLine = ed->cursorLine;
    editorDraw(ed, -1);
    editorStatus(ed, vertical);
  }
  return true;
}
