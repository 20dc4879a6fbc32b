/*
 * Routes keys and full redraws by host->uiMode: handleModeKey passes one key to each mode's
 * handler, and redrawCurrentScreen draws that mode's screen from scratch. Main, move, value entry
 * and knob select share the main screen. Move and value entry add the prompt chosen by
 * mainScreenPrompt, and value entry and knob select draw an overlay on top of it afterwards. The
 * scope mode takes the main screen's keys, but its picture comes from the audio side.
 */
#include "ui/modeHandlers.h"

#include "editor/dataEditing.h"
#include "editor/editorScreen.h"
#include "editor/effectEditing.h"
#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "ui/addEffectKeys.h"
#include "ui/dataBrowser.h"
#include "ui/dataBrowserKeys.h"
#include "ui/effectBrowser.h"
#include "ui/knobSelect.h"
#include "ui/mainKeys.h"
#include "ui/mainScreen.h"
#include "ui/moveMode.h"
#include "ui/presetBankKeys.h"
#include "ui/removeDataFile.h"
#include "ui/removeEffectFile.h"
#include "ui/removePreset.h"
#include "ui/renamePreset.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/uiState.h"
#include "ui/valueEntry.h"
#include "ui/writeoutName.h"

void handleModeKey(effectHost* host, int key) {
  switch (host->uiMode) {
    case modeMain:
    // The scope view reacts to the same keys as the main screen.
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
    case modeAddEffect:
      handleAddEffectKey(host, key);
      break;
    case modeRemoveEffectFile:
      handleRemoveEffectFileKey(host, key);
      break;
    case modeDataBrowser:
      handleDataBrowserKey(host, key);
      break;
    case modeRemoveDataFile:
      handleRemoveDataFileKey(host, key);
      break;
    case modePresetLoad:
    case modePresetSave:
      handlePresetBankKey(host, key);
      break;
    case modeRemovePresetFromLoad:
    case modeRemovePresetFromSave:
      handleRemovePresetKey(host, key);
      break;
    case modeRenamePreset:
      handleRenamePresetKey(host, key);
      break;
    case modeWriteoutName:
      handleWriteoutNameKey(host, key);
      break;
    case modeEffectEditor:
      handleEffectEditorKey(host, key);
      break;
    case modeDataEditor:
      // A closed editor gives the keyboard back to the data file browser,
      // on the slider's current file.
      if (dataEditorKey(host, key) < 0) openDataBrowser(host);
      break;
    // A mode with no handler here ignores the key.
    default:
      break;
  }
}

// Only move and value entry carry a prompt line; nullptr makes drawMainScreen draw without one.
const char* mainScreenPrompt(effectHost* host) {
  switch (host->uiMode) {
    case modeMove: return kMovePrompt;
    case modeValueEntry: return host->ui->promptText;
    default: return nullptr;
  }
}

// Scope is not listed even though it takes the main keys, so callers that want it too, like
// selectPresetBank, test for it separately.
bool isMainScreenMode(int mode) {
  return mode == modeMain || mode == modeMove || mode == modeValueEntry || mode == modeKnobSelect;
}

// It must run after drawMainScreen, because it draws over the rows the main screen has just drawn.
void redrawPromptOverlay(effectHost* host) {
  if (host->uiMode == modeValueEntry) echoValueEntry(host);
  if (host->uiMode == modeKnobSelect) drawKnobPrompt(host);
}

void redrawCurrentScreen(effectHost* host) {
  // Without a ui or a screen there is nothing to draw on, so it returns quietly.
  if (!host->ui || !host->ui->screen) return;
  // A terminal that is too small shows only the too-small notice, whatever the mode.
  if (terminalTooSmall(*host->ui->screen)) {
    drawTooSmall(*host->ui->screen);
    return;
  }
  switch (host->uiMode) {
    case modeScope:
      // The audio side draws the trace again at its next picture.
      host->ui->screen->erase();
      break;
    case modeAddEffect:
      browseEffects(host, 0);
      break;
    case modeRemoveEffectFile:
      drawRemoveEffectFileScreen(host);
      break;
    case modeDataBrowser:
      browseDataFiles(host, 0);
      break;
    case modeRemoveDataFile:
      drawRemoveDataFileScreen(host);
      break;
    case modePresetLoad:
    case modePresetSave:
      redrawPresetBankScreen(host);
      break;
    case modeRemovePresetFromLoad:
    case modeRemovePresetFromSave:
      drawRemovePresetScreen(host);
      break;
    case modeRenamePreset:
      drawRenamePresetScreen(host);
      break;
    case modeWriteoutName:
      drawWriteoutNameScreen(host);
      break;
    case modeEffectEditor:
    case modeDataEditor:
      // An editor mode with no open editor drops through to the main screen instead of drawing
      // nothing.
      if (host->ui->editor) {
        editorRedrawAll(host->ui->editor);
        break;
      }
      [[fallthrough]];
    default:
      // The default case also covers main, move, value entry and knob select, so each keeps its
      // prompt and overlay after a resize.
      drawMainScreen(host, mainScreenPrompt(host), 0);
      redrawPromptOverlay(host);
      break;
  }
}
