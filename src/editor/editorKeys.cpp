// The editor's keys: the dispatch by prompt state, the editing keys and
// movement, the quit and help states, find, and symbol lookup.
#include "editor/editorScreen.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "editor/effectEditor.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "vm/functionTable.h"
#include "vm/vm.h"

int editorKey(effectEditor* ed, int key) {
  switch (ed->promptState) {
    case editorPrompt::editing: return editorEditingKey(ed, key);
    case editorPrompt::savePrompt: return editorSavePromptKey(ed, key);
    case editorPrompt::help: return editorHelpKey(ed, key);
    case editorPrompt::findFresh:
    case editorPrompt::findTyping: return editorFindKey(ed, key);
    case editorPrompt::saveAsName: return editorSaveAsKey(ed, key);
    case editorPrompt::confirmCreate:
    case editorPrompt::confirmOverwrite: return editorConfirmKey(ed, key);
  }
  return kEditorKeep;
}

namespace {

// What controlKey answers for a key that is no control key of the
// editor; no editorResult has this value.
constexpr int kNoControlKey = -2;

// Data files never ask for a recompile, even with auto recompile on.
bool recompiles(const effectEditor* ed) { return autoRecompile && !ed->dataFileMode; }

// Cut, undo and redo change the text without asking for a recompile.
enum class onChange { recompile, noRecompile };

// After an edit: the parts of the screen it changed, its message, and the
// result: a recompile request while auto recompile is on.
int afterEdit(effectEditor* ed, const editOutcome& out, onChange change = onChange::recompile) {
  editorDraw(ed, out.redraw);
  if (!out.message.empty()) editorMessage(ed, out.message);
  // A recompile request returns before the status row is drawn; every other outcome redraws the
  // status and keeps the editor open.
  if (out.changed && change == onChange::recompile && recompiles(ed)) return kEditorRecompile;
  editorStatus(ed, cursorMotion::other);
  return kEditorKeep;
}

// An unmodified buffer closes at once; otherwise the save question takes the keys until
// editorSavePromptKey answers it.
int quitKey(effectEditor* ed) {
  if (!editorModified(ed)) return kEditorClose;
  ed->promptState = editorPrompt::savePrompt;
  editorDrawPrompt(ed);
  return kEditorKeep;
}

int saveKey(effectEditor* ed) {
  // editorSave returning 0 counts as success; any other value keeps the editor open and shows the
  // write error for its kind of file.
  if (editorSave(ed) == 0) return kEditorSaved;
  editorMessage(ed, editorWriteError(ed));
  editorStatus(ed, cursorMotion::other);
  return kEditorKeep;
}

void toggleSelecting(effectEditor* ed) {
  if (ed->selecting) {
    ed->selecting = false;
  } else {
    ed->selecting = true;
    // A new selection starts empty, with anchor and end both at the cursor; movement keys then
    // move its end.
    ed->anchorCol = ed->endCol = ed->cursorCol;
    ed->anchorLine = ed->endLine = ed->cursorLine;
  }
  editorDraw(ed, redrawScope::all);
  editorStatus(ed, cursorMotion::other);
}

void showHelp(effectEditor* ed) {
  ed->promptState = editorPrompt::help;
  // Without a screen only the state changes, and editorHelpKey then lets Esc or Ctrl+Q return to
  // editing.
  if (ed->host && ed->host->ui->screen) {
    ed->host->ui->screen->erase();
    helpDraw(ed->help, *ed->host->ui->screen, ed->host);
  }
}

int controlKey(effectEditor* ed, int key) {
  switch (key) {
    case ctrlKey('A'):
      editorSelectAll(ed);
      editorDraw(ed, redrawScope::all);
      editorStatus(ed, cursorMotion::other);
      return kEditorKeep;
    // Copy and cut act only on a selection; cut, like undo and redo, changes text without a
    // recompile request.
    case ctrlKey('C'): return ed->selecting ? afterEdit(ed, editorCopy(ed)) : kEditorKeep;
    case ctrlKey('X'): return ed->selecting ? afterEdit(ed, editorCut(ed), onChange::noRecompile) : kEditorKeep;
    case ctrlKey('V'): {
      editOutcome out = editorPaste(ed);
      // Paste redraws the whole screen whatever scope editorPaste reported.
      out.redraw = redrawScope::all;
      return afterEdit(ed, out);
    }
    case ctrlKey('E'): toggleSelecting(ed); return kEditorKeep;
    case ctrlKey('Q'): return quitKey(ed);
    case ctrlKey('S'): return saveKey(ed);
    case ctrlKey('N'):
      if (!ed->selecting) editorOpenSaveAs(ed);
      return kEditorKeep;
    case ctrlKey('F'): editorOpenFind(ed); return kEditorKeep;
    case ctrlKey('G'): editorFindNext(ed); return kEditorKeep;
    case ctrlKey('K'):
      // Symbol lookup and the recompile toggle apply to effects only; in a data file these keys do
      // nothing.
      if (!ed->dataFileMode) {
        editorMessage(ed, editorSymbolMessage(ed));
        editorStatus(ed, cursorMotion::other);
      }
      return kEditorKeep;
    case ctrlKey('R'):
      if (!ed->dataFileMode) {
        autoRecompile = !autoRecompile;
        editorStatus(ed, cursorMotion::other);
      }
      return kEditorKeep;
    case ctrlKey('L'):
      editorDraw(ed, redrawScope::all);
      editorStatus(ed, cursorMotion::other);
      if (ed->host && ed->host->ui->screen) ed->host->ui->screen->repaint();
      return kEditorKeep;
    case ctrlKey('Z'): return afterEdit(ed, editorUndo(ed), onChange::noRecompile);
    case ctrlKey('Y'): return afterEdit(ed, editorRedo(ed), onChange::noRecompile);
    default: return kNoControlKey;
  }
}

}  // namespace

int editorEditingKey(effectEditor* ed, int key) {
  const int handled = controlKey(ed, key);
  if (handled != kNoControlKey) return handled;
  switch (key) {
    case keyEsc:
      // Esc first cancels a selection; only without one does it act as quit.
      if (!ed->selecting) return quitKey(ed);
      ed->selecting = false;
      editorDraw(ed, redrawScope::all);
      editorStatus(ed, cursorMotion::other);
      return kEditorKeep;
    // Line feed is Enter too (Ctrl+J, and terminals that send it), so it
    // never ends up inside a line.
    case '\r':
    case '\n': return afterEdit(ed, editorEnter(ed));
    case keyBackspace:
    case 8:  // Ctrl+H, what some terminals send for Backspace
      return afterEdit(ed, editorBackspace(ed));
    case keyDelete: return afterEdit(ed, editorDeleteChar(ed));
    case keySuspend: return afterEdit(ed, editorUndo(ed), onChange::noRecompile);
    case keyInsert:
      // overwriteMode is shared state: editorInsertText reads it to replace characters, and the
      // status row shows OVR or INS from it.
      overwriteMode = !overwriteMode;
      editorStatus(ed, cursorMotion::other);
      return kEditorKeep;
    case keyF1:
      if (!ed->selecting) showHelp(ed);
      return kEditorKeep;
    default: break;
  }
  if (editorMoveKey(ed, key)) return kEditorKeep;
  // Movement wins over typing; a Tab is typed as four spaces, the same width editorLoad expands
  // tabs to.
  if (isTypedKey(key)) return afterEdit(ed, editorInsertText(ed, key == '\t' ? "    " : std::string(1, static_cast<char>(key))));
  return kEditorKeep;
}

namespace {

// A shifted movement key moves like the plain one and selects on the way.
int plainKey(int key, bool* shifted) {
  *shifted = true;
  // shifted is set first and cleared only by the default case, so it is true for exactly the six
  // shifted keys.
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

int screenLines(const effectEditor* ed) {
  return ed->host && ed->host->ui->screen ? ed->host->ui->screen->lines() : 24;
}

int lastLine(const effectEditor* ed) { return std::max(0, static_cast<int>(ed->lines.size()) - 1); }

void pageDown(effectEditor* ed) {
  const int lines = screenLines(ed);
  const int last = ed->topLine + lines - 4;  // the last visible line
  // The first Page Down moves the cursor to the bottom of the view; a second one scrolls: with 24
  // lines, topLine 0 and cursor 5, it goes to 20, then topLine becomes 21 and the cursor 41,
  // clamped to the last line.
  if (ed->cursorLine < last) {
    ed->cursorLine = last;
  } else {
    ed->topLine = ed->cursorLine + 1;
    ed->cursorLine += lines - 3;
  }
  ed->cursorLine = std::min(ed->cursorLine, lastLine(ed));
}

void pageUp(effectEditor* ed) {
  // Page Up first moves the cursor to the top line; from there it jumps back lines - 3: with 24
  // lines and both at 30, cursor and topLine become 9.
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
  cursorMotion motion = cursorMotion::other;
  bool redraw = false;
  const bool moves = key == keyLeft || key == keyRight || key == keyHome || key == keyEnd || key == keyUp ||
                     key == keyDown || key == keyPageUp || key == keyPageDown;
  // Non-movement keys return false before any state is touched, so editorEditingKey can go on to
  // treat them as typing.
  if (!moves) return false;
  // A shifted key starts a selection anchored at the cursor before moving; a selection already
  // running keeps its anchor.
  if (shifted && !ed->selecting) {
    ed->selecting = true;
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
      motion = cursorMotion::vertical;
      break;
    case keyDown:
      // Down stops at lastLine; the outer max keeps the result at 0 or more.
      ed->cursorLine = std::max(0, std::min(ed->cursorLine + 1, lastLine(ed)));
      motion = cursorMotion::vertical;
      break;
    case keyPageDown: pageDown(ed); motion = cursorMotion::vertical; redraw = true; break;
    case keyPageUp: pageUp(ed); motion = cursorMotion::vertical; redraw = true; break;
  }
  if (redraw) editorDraw(ed, redrawScope::all);
  editorStatus(ed, motion);
  // While selecting, any movement, shifted or not, moves the selection's end to the cursor and
  // redraws the whole screen and the status again.
  if (ed->selecting) {
    ed->endCol = ed->cursorCol;
    ed->endLine = ed->cursorLine;
    editorDraw(ed, redrawScope::all);
    editorStatus(ed, motion);
  }
  return true;
}

// The quit question and the help state: the two states that end in going
// back to editing (or closing) without typing anything.

void editorDrawPrompt(effectEditor* ed) {
  // Without a host screen nothing is drawn.
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  if (!s) return;
  const std::string prompt = editorPromptText(ed), typed = editorPromptInput(ed);
  drawScreenRow(*s, s->lines() - 1, 0, editorPromptRow(ed, prompt, typed));
  // The cursor goes just after the typed text on the bottom row: the 29-character find prompt with
  // "abc" typed puts it at column 32.
  s->placeCursor(s->lines() - 1, static_cast<int>(prompt.size() + typed.size()));
}

int editorSavePromptKey(effectEditor* ed, int key) {
  // Keys outside 32..126 leave the question open; any printable key answers it and returns to
  // editing.
  if (!isPrintableKey(key)) return kEditorKeep;
  ed->promptState = editorPrompt::editing;
  // n closes without saving; y saves and closes, or stays with the error if writing fails; any
  // other printable key, C included, cancels.
  if (key == 'n' || key == 'N') return kEditorClose;
  if (key == 'y' || key == 'Y') {
    if (editorSave(ed) == 0) return kEditorSavedClose;
    editorDraw(ed, redrawScope::all);
    editorMessage(ed, editorWriteError(ed));
    editorStatus(ed, cursorMotion::other);
    return kEditorKeep;
  }
  editorDraw(ed, redrawScope::all);
  editorStatus(ed, cursorMotion::other);
  return kEditorKeep;
}

int editorHelpKey(effectEditor* ed, int key) {
  terminalScreen* s = ed->host ? ed->host->ui->screen : nullptr;
  // With no screen there is no help to page through; only Esc or Ctrl+Q leave.
  if (!s) {
    if (key == keyEsc || key == ctrlKey('Q')) ed->promptState = editorPrompt::editing;
    return kEditorKeep;
  }
  // A negative helpKey result means help is done, so editing resumes with a full redraw.
  if (helpKey(ed->help, key, *s, ed->host) < 0) {
    ed->promptState = editorPrompt::editing;
    editorRedrawAll(ed);
  }
  return kEditorKeep;
}

// The find prompt and searching.

namespace {

// Case is folded through unsigned char so bytes above 127 stay valid for tolower; findIn
// guarantees the compared span lies inside line.
bool matchesAt(std::string_view line, size_t at, std::string_view what) {
  for (size_t i = 0; i < what.size(); i++)
    if (std::tolower(static_cast<unsigned char>(line[at + i])) != std::tolower(static_cast<unsigned char>(what[i])))
      return false;
  return true;
}

// The first position from `from` on where the whole string fits and
// matches; -1 when there is none.
int findIn(std::string_view line, int from, std::string_view what) {
  if (what.size() > line.size()) return -1;
  // The bound at + what.size() <= line.size() keeps every compared span inside line; a start past
  // the end returns -1 at once.
  for (size_t at = static_cast<size_t>(std::max(from, 0)); at + what.size() <= line.size(); at++)
    if (matchesAt(line, at, what)) return static_cast<int>(at);
  return -1;
}

bool search(effectEditor* ed, int fromLine, int fromCol, int toLine, int* line, int* col) {
  for (int l = fromLine; l <= toLine && l < static_cast<int>(ed->lines.size()); l++) {
    const int at = findIn(ed->lines[l], l == fromLine ? fromCol : 0, findString);
    if (at >= 0) {
      *line = l;
      *col = at;
      return true;
    }
  }
  return false;
}

}  // namespace

void editorFindNext(effectEditor* ed) {
  if (findString.empty()) {
    editorMessage(ed, "No search string");
    editorStatus(ed, cursorMotion::other);
    return;
  }
  int line = 0, col = 0;
  bool wrapped = false;
  // Searching from one past the cursor skips a match already under it, so Ctrl+G steps from match
  // to match.
  bool found = search(ed, ed->cursorLine, ed->cursorCol + 1, static_cast<int>(ed->lines.size()) - 1, &line, &col);
  if (!found && (ed->cursorLine != 0 || ed->cursorCol != 0)) {
    found = search(ed, 0, 0, ed->cursorLine, &line, &col);
    wrapped = found;
  }
  if (found) {
    ed->cursorLine = line;
    ed->cursorCol = col;
  }
  editorDraw(ed, redrawScope::all);
  editorMessage(ed, found ? "Found " + std::string(wrapped ? "(wrapped) " : "") + "'" + findString + "'"
                          : "String '" + findString + "' not found");
  editorStatus(ed, cursorMotion::other);
}

void editorOpenFind(effectEditor* ed) {
  editorMessage(ed, "");
  ed->promptState = editorPrompt::findFresh;
  editorDrawPrompt(ed);
}

int editorFindKey(effectEditor* ed, int key) {
  if (key == '\r' || key == '\n') {
    ed->promptState = editorPrompt::editing;
    editorFindNext(ed);
    return kEditorKeep;
  }
  if (key == keyEsc) {
    // Esc leaves findString as it now stands, so partial typing stays available to Ctrl+G.
    ed->promptState = editorPrompt::editing;
    editorDraw(ed, redrawScope::all);
    editorMessage(ed, "Find cancelled.");
    editorStatus(ed, cursorMotion::other);
    return kEditorKeep;
  }
  if (key == keyBackspace || key == 8) {
    // Backspace also moves a fresh prompt to typing, so later characters append to the shortened
    // old string.
    if (!findString.empty()) findString.pop_back();
    ed->promptState = editorPrompt::findTyping;
  } else if (isPrintableKey(key)) {
    // The first character typed into a fresh prompt replaces the old
    // string; Backspace edits it instead.
    if (ed->promptState == editorPrompt::findFresh) findString.assign(1, static_cast<char>(key));
    else if (findString.size() < kFindStringMax) findString.push_back(static_cast<char>(key));
    ed->promptState = editorPrompt::findTyping;
  } else {
    return kEditorKeep;
  }
  editorDrawPrompt(ed);
  return kEditorKeep;
}

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name under the cursor: the run of letters, digits and underscores
// around it, without leading digits (12abc names abc).
std::string wordAtCursor(const effectEditor* ed) {
  // A cursor line out of range, a cursor at or past the line end, or one on a non-word character
  // gives an empty name.
  if (ed->cursorLine < 0 || ed->cursorLine >= static_cast<int>(ed->lines.size())) return "";
  const std::string& line = ed->lines[ed->cursorLine];
  const size_t at = static_cast<size_t>(std::max(ed->cursorCol, 0));
  if (at >= line.size() || !isWordChar(line[at])) return "";
  // The run grows both ways from the cursor; leading digits are then dropped, so a plain number
  // like 42 yields an empty name.
  size_t from = at, to = at;
  while (from > 0 && isWordChar(line[from - 1])) from--;
  while (to < line.size() && isWordChar(line[to])) to++;
  while (from < to && std::isdigit(static_cast<unsigned char>(line[from]))) from++;
  return line.substr(from, to - from);
}

}  // namespace

std::string editorSymbolMessage(effectEditor* ed) {
  const std::string word = wordAtCursor(ed);
  if (word.empty()) return "Use this on a valid symbol name";
  char text[512];
  // vmRowAt is walked from 0 until it returns null; names compare case-insensitively, and a
  // function match is reported before any variable of that name is looked at.
  for (int i = 0; const builtinRow* row = vmRowAt(i); i++) {
    if (strcasecmp(row->name, word.c_str()) == 0) {
      std::snprintf(text, sizeof text, "'%s' is a function that requires %d parameters", row->name,
                    row->paramCount);
      return text;
    }
  }
  // Looking a variable up creates it, as its first use in code would.
  double* cell = ed->effect ? vmGetVariable(ed->effect->vm, word.c_str()) : nullptr;
  // No effect, or a null cell from vmGetVariable, gives the same message as an empty name.
  if (!cell) return "Use this on a valid symbol name";
  // %f prints six decimals, so a value of 2.5 shows as '2.500000'; snprintf cuts the message to
  // the 512-byte buffer.
  std::snprintf(text, sizeof text, "'%s' = %f", word.c_str(), *cell);
  return text;
}
