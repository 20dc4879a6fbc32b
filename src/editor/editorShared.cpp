/*
 * Holds the editor state shared across editors and resets it to its starting values.
 */
#include "editor/editorShared.h"

std::vector<std::string> editorClipboard;
int overwriteMode = 0;
int autoRecompile = 0;
std::string findString;

void resetEditorShared() {
  editorClipboard.clear();
  overwriteMode = 0;
  autoRecompile = 0;
  findString.clear();
}
