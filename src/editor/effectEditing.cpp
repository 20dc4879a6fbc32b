#include "editor/effectEditing.h"

#include <algorithm>
#include <string>

#include "editor/editorEdit.h"
#include "editor/editorScreen.h"
#include "editor/effectEditor.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/mainScreen.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

void editorOpenScreen(effectEditor* ed, const char* message) {
  if (ed->host && ed->host->ui->screen) ed->host->ui->screen->erase();
  editorDraw(ed, redrawScope::all);
  editorMessage(ed, message);
  editorStatus(ed, cursorMotion::other);
}

effectInstance* editedEffect(effectHost* host, const effectEditor* ed) {
  auto it = std::find(host->queue.begin(), host->queue.end(), ed->effect);
  return it == host->queue.end() ? nullptr : *it;
}

void closeEditor(effectHost* host) {
  delete host->ui->editor;
  host->ui->editor = nullptr;
  footboardShow(host->footTriggerMode ? '-' : 'A' + host->currentBank);
}

void startEffectEditing(effectHost* host) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx || host->ui->editor) return;
  auto* ed = new effectEditor(fx, host, editorKind::effectSource);
  host->ui->editor = ed;
  const int loaded = editorLoad(ed, host->effectsDir + "/" + fx->name, nullptr);
  host->uiMode = modeEffectEditor;
  editorOpenScreen(ed, loaded == 1 ? "Creating new file" : "");
  footboardShow('/');
}

void handleEffectEditorKey(effectHost* host, int key) {
  effectEditor* ed = host->ui->editor;
  if (!ed) {
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
    return;
  }
  const int result = editorKey(ed, key);
  if (result == kEditorSaved || result == kEditorSavedClose || result == kEditorRecompile) {
    host->statusText[0] = 0;
    effectInstance* fx = editedEffect(host, ed);
    if (fx) reloadEditedEffect(host, ed, fx);
    if (result > 0) {
      // A save says so unless the reload had something to report, such as
      // a code error; a recompile while typing only reports problems.
      std::string message = host->statusText;
      if (result == kEditorSaved && fx && message.empty()) message = "Saved and recompiled effect";
      editorMessage(ed, message);
      editorStatus(ed, cursorMotion::other);
    }
    host->statusText[0] = 0;
  }
  if (result < 0) {
    closeEditor(host);
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
  }
}

// The loader parses the editor's lines instead of the file and rebuilds the
// instance in place: slider values, memory, open files and read file lists
// stay, and @init runs again only when its text changed.
void reloadEditedEffect(effectHost* host, effectEditor* ed, effectInstance* fx) {
  loadEffect(host, fx->name, fx, false, &ed->lines);
}
