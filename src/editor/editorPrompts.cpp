// The quit question and the help state: the two states that end in going
// back to editing (or closing) without typing anything.
#include "editor/editorKeys.h"
#include "editor/editorRows.h"
#include "editor/editorScreen.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

// Draws the prompt question and the typed text on the bottom row, and leaves the terminal cursor
// just after them; without a screen it draws nothing.
void editorDrawPrompt(effectEditor* ed) {
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  if (!s) return;
  const std::string prompt = editorPromptText(ed), typed = editorPromptInput(ed);
  drawScreenRow(*s, s->lines() - 1, 0, editorPromptRow(ed, prompt, typed));
  s->placeCursor(s->lines() - 1, static_cast<int>(prompt.size() + typed.size()));
}

// Only printable keys answer. Any answer leaves the prompt: 'n' closes without saving, 'y' saves,
// and every other printable key goes back to editing.
int editorSavePromptKey(effectEditor* ed, int key) {
  if (!isPrintableKey(key)) return kEditorKeep;
  ed->promptState = editorPrompt::editing;
  if (key == 'n' || key == 'N') return kEditorClose;
  if (key == 'y' || key == 'Y') {
    // If the save fails, the editor stays open and shows the write error instead of closing.
    if (editorSave(ed) == 0) return kEditorSavedClose;
    editorDraw(ed, -1);
    editorMessage(ed, editorWriteError(ed));
    editorStatus(ed, 0);
    return kEditorKeep;
  }
  editorDraw(ed, -1);
  editorStatus(ed, 0);
  return kEditorKeep;
}

int editorHelpKey(effectEditor* ed, int key) {
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  // With no screen the help page cannot take keys, so only Esc or Ctrl+Q leave it.
  if (!s) {
    if (key == keyEsc || key == ctrlKey('Q')) ed->promptState = editorPrompt::editing;
    return kEditorKeep;
  }
  // A negative answer from helpKey ends help; the whole editor screen is redrawn over the help
  // page.
  if (helpKey(ed->help, key, *s, ed->host) < 0) {
    ed->promptState = editorPrompt::editing;
    editorRedrawAll(ed);
  }
  return kEditorKeep;
}
