// The built-in editor's record: the text as a list of lines, the cursor, the
// selection, the undo history and the prompt that owns the keyboard. One
// editor exists at a time; it is created when the user starts editing an
// effect's source or one of its text data files and destroyed when it
// reports that it is finished. All of it runs on the interface thread with
// the host lock held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/helpView.h"

struct effectHost;
struct effectInstance;

// One state of the text after an edit (snapshot 0: as loaded), with where
// the view and the cursor were. Lines are shared with neighbouring
// snapshots when they are equal, so a hundred snapshots of a large file cost
// little more than the lines that differ; each snapshot still reads as a
// whole copy of the text.
struct undoSnapshot {
  std::vector<std::shared_ptr<const std::string>> lines;
  int hscroll = 0;
  int topLine = 0;
  int cursorCol = 0;
  int cursorLine = 0;
};

// Which prompt or view owns the keyboard.
enum class editorPrompt {
  editing,
  savePrompt,        // "Effect modified: Save (y/n/C)? "
  help,
  findFresh,         // find prompt just opened: typing replaces the string
  findTyping,
  saveAsName,
  confirmCreate,
  confirmOverwrite,
};

// What the editor holds: an effect's source or one of its text data files.
enum class editorKind { effectSource, dataFile };

struct effectEditor {
  effectEditor(effectInstance* effect, effectHost* host, editorKind kind);

  std::vector<std::string> lines;  // no line ends, no tabs; may be empty
  bool dataFileMode = false;       // a text data file, not an effect's source
  effectHost* host = nullptr;
  editorPrompt promptState = editorPrompt::editing;
  bool selecting = false;
  int anchorCol = 0, anchorLine = 0;  // where the selection began
  int endCol = 0, endLine = 0;        // its moving end
  std::string path;                   // as given to editorLoad
  std::vector<undoSnapshot> undoList;
  int undoPos = -1;                   // the snapshot equal to the buffer
  int savedPos = 0;                   // the snapshot equal to the file; -1 none
  int hscroll = 0;                    // first visible column
  int topLine = 0;                    // first visible line
  int cursorCol = 0;
  int cursorLine = 0;
  int wantedCol = -1;                 // sticky column of vertical moves; -1 none
  effectInstance* effect = nullptr;
  helpState help;
  std::string nameBuffer;             // the save-as prompt's text, at most 255
  std::string newPath;                // the path the save-as prompt built
};

// Modified exactly when the file on disk is not the state shown: undoing
// back to the saved snapshot makes the buffer clean again.
inline bool editorModified(const effectEditor* ed) { return ed->savedPos != ed->undoPos; }

// Editor state that outlives any one editor: the clipboard, the insert or
// overwrite mode, automatic recompiling and the search string carry over
// to the next editor the user opens, for the life of the process.

extern std::vector<std::string> editorClipboard;  // one entry per line
extern bool overwriteMode;
extern bool autoRecompile;      // effect editor only
extern std::string findString;  // at most kFindStringMax characters

constexpr size_t kFindStringMax = 255;

// Back to the state of a fresh process; for tests.
void resetEditorShared();
