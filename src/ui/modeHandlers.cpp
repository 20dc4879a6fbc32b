#include "ui/modeHandlers.h"

#include "app/effectHost.h"
#include "editor/dataEditing.h"
#include "editor/editorScreen.h"
#include "editor/effectEditing.h"
#include "ui/mainKeys.h"
#include "ui/mainScreen.h"
#include "ui/uiMode.h"

void handleModeKey(effectHost* host, int key) {
  switch (host->uiMode) {
    case modeMain:
    case modeScope:
      handleMainKey(host, key);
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

void redrawCurrentScreen(effectHost* host) {
  switch (host->uiMode) {
    case modeEffectEditor:
    case modeDataEditor:
      if (host->editor) {
        editorRedrawAll(host->editor);
        break;
      }
      [[fallthrough]];
    default:
      drawMainScreen(host, nullptr, 0);
      break;
  }
}
