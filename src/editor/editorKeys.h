// The key handlers of the editor's states, called by editorKey, and the
// commands they share.
#pragma once

#include <string>

#include "editor/editorEdit.h"
#include "editor/effectEditor.h"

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

// The write error for this editor's kind of file.
const char* editorWriteError(const effectEditor* ed);

// A key that types text: Tab and the printable characters.
inline bool isTypedKey(int key) { return key == '\t' || (key >= 32 && key <= 126); }
// A key that answers a question or types into a prompt: letters, digits and
// the other printable characters; control keys, arrows and function keys
// do not.
inline bool isPrintableKey(int key) { return key >= 32 && key <= 126; }

// A data file's name as its file slider lists it: the path below the
// data directory and the selected slider's folder.
std::string editorDataFileName(const effectEditor* ed, const std::string& path);
