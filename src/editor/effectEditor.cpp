#include "editor/effectEditor.h"

#include "editor/helpView.h"

effectEditor::effectEditor(effectInstance* fx, effectHost* h, int dataMode)
    : dataFileMode(dataMode), host(h), effect(fx),
      help(dataMode == 1 ? dataFileHelpSet() : effectHelpSet()) {}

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
