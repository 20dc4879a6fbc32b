/*
 * Opens the data-file editor for the selected effect and passes it keys. startDataEditing creates
 * an effectEditor, loads the file, stores the editor in host->ui->editor, points the file slider
 * at the file and switches to modeDataEditor. dataEditorKey forwards each key to editorKey, makes
 * the slider take the file again after a save, and on a negative result closes the editor and
 * returns to the browser. selectEditedDataFile is the slider step both of them use.
 */
#include "editor/dataEditing.h"

#include <cstdio>

#include "editor/editorEdit.h"
#include "editor/editorScreen.h"
#include "editor/effectEditing.h"
#include "editor/effectEditor.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "effects/updateSliders.h"
#include "footboard/footboard.h"
#include "ui/uiState.h"

void selectEditedDataFile(effectHost* host, effectEditor* ed, dataFolder folder) {
  effectInstance* fx = editedEffect(host, ed);
  if (!fx) return;
  const int k = fx->selectedSlider;
  // Only sliders 0 to 7 are accepted, so 1 << k names exactly one bit in the change mask.
  if (k < 0 || k > 7 || !fx->sliders[k].isFileSlider) return;
  sliderDef& slider = fx->sliders[k];
  if (folder == dataFolder::readAgain) slider.listState = listReadAtNextChange;
  slider.pendingSelection = editorDataFileName(ed, ed->path);
  slider.hasPendingSelection = true;
  applySliderChange(fx, 1 << k);
  // The pending name is cleared right after this one change, so later slider changes do not select
  // it again.
  slider.pendingSelection.clear();
  slider.hasPendingSelection = false;
}

int startDataEditing(effectHost* host, const std::string& path, const std::string* templateText) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx || host->ui->editor) return -1;
  auto* ed = new effectEditor(fx, host, editorKind::dataFile);
  // With a template the editor opens even when the load returns 1 and the buffer is empty; without
  // one it is deleted.
  if (editorLoad(ed, path, templateText) != 0 && !templateText) {
    delete ed;
    return -1;
  }
  host->ui->editor = ed;
  selectEditedDataFile(host, ed, templateText ? dataFolder::readAgain : dataFolder::asListed);
  host->uiMode = modeDataEditor;
  editorOpenScreen(ed, "");
  footboardShow('/');
  return 0;
}

int dataEditorKey(effectHost* host, int key) {
  effectEditor* ed = host->ui->editor;
  if (!ed) {
    host->uiMode = modeDataBrowser;
    return kEditorClose;
  }
  const int result = editorKey(ed, key);
  if (result == kEditorSaved || result == kEditorSavedClose) {
    if (editedEffect(host, ed)) {
      std::snprintf(host->statusText, sizeof host->statusText, "Saved and reloaded file");
      selectEditedDataFile(host, ed, dataFolder::asListed);
    }
    // Only a positive result draws the status text into the editor; the text is cleared in every
    // case.
    if (result > 0) {
      editorMessage(ed, host->statusText);
      editorStatus(ed, cursorMotion::other);
    }
    host->statusText[0] = 0;
  }
  if (result < 0) {
    closeEditor(host);
    host->uiMode = modeDataBrowser;
  }
  return result;
}
