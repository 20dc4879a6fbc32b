// The editor screen and its keys. Row 0 is the title, rows 1 to LINES-3 the
// text, LINES-2 the message row, and LINES-1 the key legend with the status
// text (or a prompt). Everything is drawn through host->ui->screen; with no
// screen the drawing does nothing and the keys still act on the text.
#pragma once

#include <string>

#include "editor/editorEdit.h"
#include "editor/effectEditor.h"
#include "ui/screenRow.h"

// What editorKey reports to the caller.
enum editorResult : int {
  kEditorKeep = 0,          // key handled, the editor stays open
  kEditorClose = -1,        // quit: nothing to save, or the user said no
  kEditorSaved = 32,        // saved (Ctrl+S): reload what was saved
  kEditorSavedClose = -32,  // saved at the quit prompt: reload, then close
  kEditorRecompile = 64,    // an edit with auto recompile on (effect editor)
};

int editorKey(effectEditor* ed, int key);

// all redraws the whole screen but the message row; cursorLine redraws the
// cursor's line when it is visible; none draws nothing.
void editorDraw(effectEditor* ed, redrawScope what);

// How the cursor got where it is: after Up, Down, Page Up and Page Down it
// keeps the column it wanted over shorter lines.
enum class cursorMotion { other, vertical };
// Keeps the cursor in the text and in view, scrolling and redrawing as
// needed, then shows the status text and places the terminal cursor.
void editorStatus(effectEditor* ed, cursorMotion motion);
void editorMessage(effectEditor* ed, const std::string& text);
// Everything, the message row included (blanked): after a terminal resize
// or when the editor opens.
void editorRedrawAll(effectEditor* ed);

// Searches findString from the cursor, ignoring case, wrapping once to the
// start.
void editorFindNext(effectEditor* ed);

// The rows of the screen as text and attributes, composed without a
// terminal: the title, one text line (with the selection or syntax
// colours), the key legend with the status text, prompts and messages.

// Column of the status text on the bottom row, counted from the right edge.
constexpr int kStatusFromRight = 28;

// Row 0: "Editing effect: " or "Editing data file: " and the path; a path
// too long for the row shows "..." and its end.
screenRow editorTitleRow(const effectEditor* ed, int cols);

// Buffer line `line` as shown from the horizontal scroll, at most cols - 1
// characters; an empty row past the end of the text.
screenRow editorTextRow(const effectEditor* ed, int line, int cols);

// The bottom row while editing: the key legend (or the selecting note),
// cleared to the end in the legend's colour.
screenRow editorKeyRow(const effectEditor* ed);

// "Line %d/%d, Col %d [INS]" and the marks for auto recompile and unsaved
// changes.
std::string editorStatusText(const effectEditor* ed);

// A message on the message row (cut to cols - 2) or, for "", a blank row.
screenRow editorMessageRow(const effectEditor* ed, const std::string& text, int cols);

// A prompt on the bottom row: its question and what the user has typed.
screenRow editorPromptRow(const effectEditor* ed, const std::string& prompt, const std::string& typed);

// The bottom row's prompt text for the state the editor is in ("" while
// editing or in help), and the text typed into it.
std::string editorPromptText(const effectEditor* ed);
std::string editorPromptInput(const effectEditor* ed);

// The key handlers of the editor's states, called by editorKey, and the
// commands they share.
int editorEditingKey(effectEditor* ed, int key);
int editorSavePromptKey(effectEditor* ed, int key);
int editorFindKey(effectEditor* ed, int key);
int editorSaveAsKey(effectEditor* ed, int key);
int editorConfirmKey(effectEditor* ed, int key);
int editorHelpKey(effectEditor* ed, int key);

// Movement: true when the key moved the cursor (or the view).
bool editorMoveKey(effectEditor* ed, int key);

// Opening the prompts.
void editorOpenFind(effectEditor* ed);
void editorOpenSaveAs(effectEditor* ed);
// Draws the bottom row for the current prompt and puts the cursor after it.
void editorDrawPrompt(effectEditor* ed);
// Ctrl+K: what the name under the cursor is, as a message.
std::string editorSymbolMessage(effectEditor* ed);

// A key that types text: Tab and the printable characters.
inline bool isTypedKey(int key) { return key == '\t' || (key >= 32 && key <= 126); }
// A key that answers a question or types into a prompt: letters, digits and
// the other printable characters; control keys, arrows and function keys
// do not.
inline bool isPrintableKey(int key) { return key >= 32 && key <= 126; }
