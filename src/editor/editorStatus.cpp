/*
 * Brings the cursor, the view and the status line into agreement after a cursor move or an edit.
 * editorStatus first settles the cursor's column against the length of its line; this happens even
 * when there is no screen. With a screen, it scrolls so the cursor shows, redraws all the text if
 * the view moved, writes the status text at the bottom right and places the terminal cursor.
 */
#include <algorithm>

#include "editor/editorEdit.h"
#include "editor/editorRows.h"
#include "editor/editorScreen.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

namespace {

// The cursor's column within its line, remembering the wanted column over
// short lines during vertical moves.
void settleColumn(effectEditor* ed, int vertical) {
  const int len = editorLineLength(ed, ed->cursorLine);
  if (vertical && ed->wantedCol >= 0) ed->cursorCol = ed->wantedCol;
  if (!vertical) ed->wantedCol = -1;
  // Example: at column 10, moving down to a 4-character line gives column 4 and remembers 10, so
  // the next move down to a longer line returns to column 10.
  if (ed->cursorCol > len) {
    if (vertical) ed->wantedCol = ed->cursorCol;
    ed->cursorCol = len;
  }
  ed->cursorCol = std::max(ed->cursorCol, 0);
}

// Scrolls so the cursor is visible; true when the view moved.
bool followCursor(effectEditor* ed, int lines, int cols) {
  const int scroll = ed->hscroll, top = ed->topLine;
  if (ed->cursorCol < ed->hscroll) ed->hscroll = ed->cursorCol;
  else if (ed->cursorCol >= ed->hscroll + cols) ed->hscroll = ed->cursorCol - cols + 1;
  if (ed->cursorLine >= ed->topLine + lines - 3) ed->topLine = ed->cursorLine - lines + 4;
  else if (ed->cursorLine < ed->topLine) ed->topLine = ed->cursorLine;
  ed->topLine = std::max(ed->topLine, 0);
  ed->hscroll = std::max(ed->hscroll, 0);
  return scroll != ed->hscroll || top != ed->topLine;
}

}  // namespace

void editorStatus(effectEditor* ed, int vertical) {
  settleColumn(ed, vertical);
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  if (!s) return;
  if (followCursor(ed, s->lines(), s->cols())) editorDraw(ed, -1);
  const int col = s->cols() - kStatusFromRight;
  s->put(s->lines() - 1, col, editorStatusText(ed), ed->host->ui->colorAttr[colorKeys]);
  s->clearToEol(s->lines() - 1, col + static_cast<int>(editorStatusText(ed).size()), ed->host->ui->colorAttr[colorKeys]);
  // The row adds one for the title row above the text.
  s->placeCursor(ed->cursorLine - ed->topLine + 1, ed->cursorCol - ed->hscroll);
}
