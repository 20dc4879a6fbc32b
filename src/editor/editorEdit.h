// The operations on the editor's text: loading and saving, the undo
// history, the selection, and every edit the keys make. They change the
// record only; what to redraw and which message to show is handed back to
// the screen code.
#pragma once

#include <string>

#include "editor/effectEditor.h"

enum class redrawScope { none, cursorLine, all };

// What an edit did: whether the text changed (a snapshot was recorded),
// what to redraw, and the message for the message row ("" for none).
struct editOutcome {
  bool changed = false;
  redrawScope redraw = redrawScope::none;
  std::string message;
};

// Loading and saving.
constexpr int kEditorPieceMax = 2046;  // longer lines load as several lines
// 0 when a file was read, 1 when none could be opened (the buffer is then
// empty). With a default text a missing file is created holding it.
int editorLoad(effectEditor* ed, const std::string& path, const std::string* defaultText);
// 0 on success, 1 when the file could not be written; the file on disk is
// then as it was.
int editorSave(effectEditor* ed);

// The undo history.
void editorPushUndo(effectEditor* ed);
void editorRestore(effectEditor* ed, const undoSnapshot& snapshot);
editOutcome editorUndo(effectEditor* ed);
editOutcome editorRedo(effectEditor* ed);

// The selection, in document order; the end is not included. Columns past
// a line's end count as its end.
struct textRange {
  int startCol = 0, startLine = 0, endCol = 0, endLine = 0;
  bool empty() const { return startCol == endCol && startLine == endLine; }
};
textRange editorSelectionRange(const effectEditor* ed);
// Removes a range of text, the step shared by deleting the selection and
// cutting it. Lines of the range that are covered whole are removed; when
// text stays at both ends of a range over several lines, the two parts are
// joined into one line.
void editorRemoveRange(effectEditor* ed, const textRange& r);
// Removes the selected text and stops selecting; records no snapshot.
void editorDeleteSelection(effectEditor* ed);
void editorSelectAll(effectEditor* ed);

// Edits bound to keys. Each records a snapshot when it changes the text.
editOutcome editorInsertText(effectEditor* ed, const std::string& text);  // a typed key; Tab is four spaces
editOutcome editorEnter(effectEditor* ed);
editOutcome editorBackspace(effectEditor* ed);
editOutcome editorDeleteChar(effectEditor* ed);
editOutcome editorCopy(effectEditor* ed);
editOutcome editorCut(effectEditor* ed);
editOutcome editorPaste(effectEditor* ed);

// An empty buffer gets its first line when the user types into it.
void editorEnsureCursorLine(effectEditor* ed);

// The length of a line, 0 for one that does not exist.
int editorLineLength(const effectEditor* ed, int line);

// The write error for this editor's kind of file.
const char* editorWriteError(const effectEditor* ed);

// A data file's name as its file slider lists it: the path below the
// data directory and the selected slider's folder.
std::string editorDataFileName(const effectEditor* ed, const std::string& path);
