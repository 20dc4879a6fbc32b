// Editor state that outlives any one editor: the clipboard, the insert or
// overwrite mode, automatic recompiling and the search string carry over
// to the next editor the user opens, for the life of the process.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> editorClipboard;  // one entry per line
extern int overwriteMode;
extern int autoRecompile;       // effect editor only
extern std::string findString;  // at most kFindStringMax characters

constexpr size_t kFindStringMax = 255;

// Back to the state of a fresh process; for tests.
void resetEditorShared();
