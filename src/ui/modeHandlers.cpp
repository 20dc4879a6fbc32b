#include "ui/modeHandlers.h"

#include "app/effectHost.h"
#include "editor/dataEditing.h"
#include "editor/editorScreen.h"
#include "editor/effectEditing.h"
#include "ui/knobSelect.h"
#include "ui/mainKeys.h"
#include "ui/mainScreen.h"
#include "ui/moveMode.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/uiMode.h"
#include "ui/valueEntry.h"

void handleModeKey(effectHost* host, int key) {
  switch (host->uiMode) {
    case modeMain:
    case modeScope:
      handleMainKey(host, key);
      break;
    case modeMove:
      handleMoveKey(host, key);
      break;
    case modeValueEntry:
      handleValueEntryKey(host, key);
      break;
    case modeKnobSelect:
      handleKnobSelectKey(host, key);
      break;
    case modeEffectEditor:
      handleEffectEditorKey(host, key);
      break;
    case modeDataEditor:
      // The data browser takes the keyboard back when its editor closes.
      if (dataEditorKey(host, key) < 0) {
        host->uiMode = modeMain;
        drawMainScreen(host, nullptr, 0);
      }
      break;
    default:
      break;
  }
}

const char* mainScreenPrompt(effectHost* host) {
  switch (host->uiMode) {
    case modeMove: return kMovePrompt;
    case modeValueEntry: return host->promptText;
    default: return nullptr;
  }
}

bool isMainScreenMode(int mode) {
  return mode == modeMain || mode == modeMove || mode == modeValueEntry || mode == modeKnobSelect;
}

void redrawPromptOverlay(effectHost* host) {
  if (host->uiMode == modeValueEntry) echoValueEntry(host);
  if (host->uiMode == modeKnobSelect) drawKnobPrompt(host);
}

void redrawCurrentScreen(effectHost* host) {
  if (!host->screen) return;
  if (terminalTooSmall(*host->screen)) {
    drawTooSmall(*host->screen);
    return;
  }
  switch (host->uiMode) {
    case modeScope:
      // The audio side draws the trace again at its next picture.
      host->screen->erase();
      break;
    case modeEffectEditor:
    case modeDataEditor:
      if (host->editor) {
        editorRedrawAll(host->editor);
        break;
      }
      [[fallthrough]];
    default:
      drawMainScreen(host, mainScreenPrompt(host), 0);
      redrawPromptOverlay(host);
      break;
  }
}
