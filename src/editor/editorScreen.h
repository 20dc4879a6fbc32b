// The editor screen and its keys. Row 0 is the title, rows 1 to LINES-3 the
// text, LINES-2 the message row, and LINES-1 the key legend with the status
// text (or a prompt). Everything is drawn through host->ui->screen; with no
// screen the drawing does nothing and the keys still act on the text.
#pragma once

#include <string>

#include "editor/effectEditor.h"

// What editorKey reports to the caller.
enum editorResult : int {
  kEditorKeep = 0,          // key handled, the editor stays open
  kEditorClose = -1,        // quit: nothing to save, or the user said no
  kEditorSaved = 32,        // saved (Ctrl+S): reload what was saved
  kEditorSavedClose = -32,  // saved at the quit prompt: reload, then close
  kEditorRecompile = 64,    // an edit with auto recompile on (effect editor)
};

int editorKey(effectEditor* ed, int key);

// -1 redraws the whole screen but the message row; a line number redraws
// that line when it is visible.
void editorDraw(effectEditor* ed, int line);
// Keeps the cursor in the text and in view, scrolling and redrawing as
// needed, then shows the status text and places the terminal cursor.
// vertical is 1 after Up, Down, Page Up and Page Down (the cursor keeps the
// column it wanted), else 0.
void editorStatus(effectEditor* ed, int vertical);
void editorMessage(effectEditor* ed, const std::string& text);
// Everything, the message row included (blanked): after a terminal resize
// or when the editor opens.
void editorRedrawAll(effectEditor* ed);

// Searches findString from the cursor, ignoring case, wrapping once to the
// start.
void editorFindNext(effectEditor* ed);
