/*
 * Constructs an editor for an effect's source or for a data file, choosing the matching help set.
 * It also defines the state shared by all editors, with its reset.
 */
#include "editor/effectEditor.h"

#include "editor/helpView.h"

effectEditor::effectEditor(effectInstance* fx, effectHost* h, editorKind kind)
    : dataFileMode(kind == editorKind::dataFile), host(h), effect(fx),
      help(kind == editorKind::dataFile ? dataFileHelpSet() : effectHelpSet()) {}

std::vector<std::string> editorClipboard;
bool overwriteMode = false;
bool autoRecompile = false;
std::string findString;

void resetEditorShared() {
  editorClipboard.clear();
  overwriteMode = false;
  autoRecompile = false;
  findString.clear();
}
