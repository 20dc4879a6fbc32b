/*
 * Routes each key to the handler of the editor's current prompt state and passes its result on,
 * and picks the write-error text by whether a data file or an effect is being edited.
 */
#include "editor/editorKeys.h"
#include "editor/editorScreen.h"

const char* editorWriteError(const effectEditor* ed) {
  return ed->dataFileMode ? "Error writing data file out! File not saved!"
                          : "Error writing effect out! Effect not saved!";
}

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
