/*
 * Draws the editor on the terminal screen. Row 0 is the title. Rows 1 to lines-3 show text from
 * topLine. Row lines-2 holds messages. The last row shows either the key row with the status, or
 * the active prompt. In help mode the help view replaces the whole screen.
 */
#include "editor/editorRows.h"
#include "editor/editorScreen.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

namespace {

// Without a host nothing is drawn, and every function here returns early.
terminalScreen* screenOf(const effectEditor* ed) { return ed->host ? ed->host->ui->screen : nullptr; }

void drawBottomRow(effectEditor* ed, terminalScreen& s) {
  if (ed->promptState == editorPrompt::editing) {
    drawScreenRow(s, s.lines() - 1, 0, editorKeyRow(ed));
    const uiAttr keys = ed->host->ui->colorAttr[colorKeys];
    s.put(s.lines() - 1, s.cols() - kStatusFromRight, editorStatusText(ed), keys);
  } else {
    drawScreenRow(s, s.lines() - 1, 0, editorPromptRow(ed, editorPromptText(ed), editorPromptInput(ed)));
  }
}

}  // namespace

void editorDraw(effectEditor* ed, int line) {
  terminalScreen* s = screenOf(ed);
  if (!s) return;
  if (ed->promptState == editorPrompt::help) {
    helpDraw(ed->help, *s, ed->host);
    return;
  }
  // The title, message and bottom rows take three rows: a 25-row screen shows 22 text rows.
  const int textRows = s->lines() - 3;
  // A document line number redraws just that row, and only when it is on screen; -1 redraws
  // everything.
  if (line >= 0) {
    if (line >= ed->topLine && line < ed->topLine + textRows)
      drawScreenRow(*s, line - ed->topLine + 1, 0, editorTextRow(ed, line, s->cols()));
    return;
  }
  drawScreenRow(*s, 0, 0, editorTitleRow(ed, s->cols()));
  for (int r = 1; r <= textRows; r++) drawScreenRow(*s, r, 0, editorTextRow(ed, ed->topLine + r - 1, s->cols()));
  drawBottomRow(ed, *s);
}

void editorMessage(effectEditor* ed, const std::string& text) {
  terminalScreen* s = screenOf(ed);
  if (!s) return;
  drawScreenRow(*s, s->lines() - 2, 0, editorMessageRow(ed, text, s->cols()));
}

void editorRedrawAll(effectEditor* ed) {
  terminalScreen* s = screenOf(ed);
  if (!s) return;
  s->erase();
  editorDraw(ed, -1);
  if (ed->promptState == editorPrompt::help) return;
  editorMessage(ed, "");
  // While editing, the status call places the cursor; in a prompt the cursor goes after the prompt
  // text and input.
  if (ed->promptState == editorPrompt::editing) editorStatus(ed, 0);
  else s->placeCursor(s->lines() - 1, static_cast<int>((editorPromptText(ed) + editorPromptInput(ed)).size()));
}
