/*
 * Handles keys in the editing state. controlKey is tried first and returns -2 for a key it does
 * not own. The switch in editorEditingKey then handles Esc, Enter, deletion, Insert and F1. After
 * that come movement keys, then typed text. Edits go through afterEdit, which redraws what the
 * edit reports and shows its message. afterEdit returns kEditorRecompile when the text changed and
 * auto recompile applies, and kEditorKeep otherwise. The globals autoRecompile and overwriteMode
 * are shared with the rest of the editor, and Ctrl+R and Insert toggle them.
 */
#include "editor/editorKeys.h"
#include "editor/editorScreen.h"
#include "editor/editorShared.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// Data files never trigger a recompile.
bool recompiles(const effectEditor* ed) { return autoRecompile && !ed->dataFileMode; }

// After an edit: the parts of the screen it changed, its message, and the
// result: a recompile request while auto recompile is on.
int afterEdit(effectEditor* ed, const editOutcome& out, bool recompile = true) {
  if (out.redraw == redrawScope::all) editorDraw(ed, -1);
  else if (out.redraw == redrawScope::cursorLine) editorDraw(ed, ed->cursorLine);
  if (!out.message.empty()) editorMessage(ed, out.message);
  // A recompile request returns before the status row is drawn.
  if (out.changed && recompile && recompiles(ed)) return kEditorRecompile;
  editorStatus(ed, 0);
  return kEditorKeep;
}

int quitKey(effectEditor* ed) {
  // An unmodified buffer closes at once; otherwise the save question is shown and the editor stays
  // open.
  if (!editorModified(ed)) return kEditorClose;
  ed->promptState = editorPrompt::savePrompt;
  editorDrawPrompt(ed);
  return kEditorKeep;
}

int saveKey(effectEditor* ed) {
  // The caller gets kEditorSaved and decides what a save means; on failure the editor stays open
  // and shows the write error.
  if (editorSave(ed) == 0) return kEditorSaved;
  editorMessage(ed, editorWriteError(ed));
  editorStatus(ed, 0);
  return kEditorKeep;
}

void toggleSelecting(effectEditor* ed) {
  if (ed->selecting) {
    ed->selecting = 0;
  } else {
    ed->selecting = 1;
    // Anchor and end both start at the cursor, so a new selection is empty.
    ed->anchorCol = ed->endCol = ed->cursorCol;
    ed->anchorLine = ed->endLine = ed->cursorLine;
  }
  editorDraw(ed, -1);
  editorStatus(ed, 0);
}

void showHelp(effectEditor* ed) {
  ed->promptState = editorPrompt::help;
  if (ed->host && ed->host->ui->screen) {
    ed->host->ui->screen->erase();
    helpDraw(ed->help, *ed->host->ui->screen, ed->host);
  }
}

int controlKey(effectEditor* ed, int key) {
  switch (key) {
    case ctrlKey('A'):
      editorSelectAll(ed);
      editorDraw(ed, -1);
      editorStatus(ed, 0);
      return kEditorKeep;
    case ctrlKey('C'): return ed->selecting ? afterEdit(ed, editorCopy(ed)) : kEditorKeep;
    // Cut passes false, so it changes the text without ever asking for a recompile.
    case ctrlKey('X'): return ed->selecting ? afterEdit(ed, editorCut(ed), false) : kEditorKeep;
    case ctrlKey('V'): {
      editOutcome out = editorPaste(ed);
      // Paste always redraws the whole screen, whatever editorPaste reports.
      out.redraw = redrawScope::all;
      return afterEdit(ed, out);
    }
    case ctrlKey('E'): toggleSelecting(ed); return kEditorKeep;
    case ctrlKey('Q'): return quitKey(ed);
    case ctrlKey('S'): return saveKey(ed);
    case ctrlKey('N'):
      // Save-as is ignored while selecting.
      if (!ed->selecting) editorOpenSaveAs(ed);
      return kEditorKeep;
    case ctrlKey('F'): editorOpenFind(ed); return kEditorKeep;
    case ctrlKey('G'): editorFindNext(ed); return kEditorKeep;
    case ctrlKey('K'):
      if (!ed->dataFileMode) {
        editorMessage(ed, editorSymbolMessage(ed));
        editorStatus(ed, 0);
      }
      return kEditorKeep;
    case ctrlKey('R'):
      if (!ed->dataFileMode) {
        autoRecompile = !autoRecompile;
        editorStatus(ed, 0);
      }
      return kEditorKeep;
    case ctrlKey('L'):
      editorDraw(ed, -1);
      editorStatus(ed, 0);
      if (ed->host && ed->host->ui->screen) ed->host->ui->screen->repaint();
      return kEditorKeep;
    // Undo and redo never ask for a recompile.
    case ctrlKey('Z'): return afterEdit(ed, editorUndo(ed), false);
    case ctrlKey('Y'): return afterEdit(ed, editorRedo(ed), false);
    default: return -2;  // not a control key of the editor
  }
}

}  // namespace

int editorEditingKey(effectEditor* ed, int key) {
  const int handled = controlKey(ed, key);
  if (handled != -2) return handled;
  switch (key) {
    case keyEsc:
      // The first Esc only ends a selection; an Esc without a selection quits.
      if (!ed->selecting) return quitKey(ed);
      ed->selecting = 0;
      editorDraw(ed, -1);
      editorStatus(ed, 0);
      return kEditorKeep;
    // Line feed is Enter too (Ctrl+J, and terminals that send it), so it
    // never ends up inside a line.
    case '\r':
    case '\n': return afterEdit(ed, editorEnter(ed));
    case keyBackspace:
    case 8:  // Ctrl+H, what some terminals send for Backspace
      return afterEdit(ed, editorBackspace(ed));
    case keyDelete: return afterEdit(ed, editorDeleteChar(ed));
    // keySuspend acts as undo, like Ctrl+Z.
    case keySuspend: return afterEdit(ed, editorUndo(ed), false);
    case keyInsert:
      overwriteMode = !overwriteMode;
      editorStatus(ed, 0);
      return kEditorKeep;
    case keyF1:
      if (!ed->selecting) showHelp(ed);
      return kEditorKeep;
    default: break;
  }
  if (editorMoveKey(ed, key)) return kEditorKeep;
  // Tab inserts four spaces; other typed keys insert one character.
  if (isTypedKey(key)) return afterEdit(ed, editorInsertText(ed, key == '\t' ? "    " : std::string(1, static_cast<char>(key))));
  return kEditorKeep;
}
