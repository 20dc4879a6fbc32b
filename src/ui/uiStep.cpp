#include "ui/uiStep.h"

#include <mutex>

#include "app/recording.h"
#include "editor/dataEditing.h"
#include "editor/editorScreen.h"
#include "editor/effectEditing.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "midi/midi.h"
#include "ui/dataBrowser.h"
#include "ui/effectBrowser.h"
#include "ui/escDecoder.h"
#include "ui/mainPrompts.h"
#include "ui/mainScreen.h"
#include "ui/mainScreenRows.h"
#include "ui/presetBank.h"
#include "ui/scope.h"
#include "ui/terminal.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// Process-wide, like the keyboard it decodes.
escDecoder keyDecoder;

constexpr int kKeysPerPass = 16;
// Slider lines that effect code moved are redrawn every sixth pass, or on
// every pass while the interface lags behind the audio.
constexpr int kRefreshPasses = 6;

// The next key from the terminal as it came, or kNoKey when none waits.
int readRawKey(effectHost* host) { return host->ui->screen->readKey(); }

// The next key to act on, or kNoKey when the pass should stop reading.
int nextKey(effectHost* host) {
  int raw = readRawKey(host);
  if (raw == keyResize) return keyResize;
  // The footboard speaks when the keyboard is silent; its buttons become
  // keys (or act at once) before escape decoding, like typed keys.
  if (raw == kNoKey) raw = footButtonKey(host, footboardPoll(host));
  return translateKey(decodeEscape(keyDecoder, raw, uiNowMs()));
}

void redrawChangedSliders(effectHost* host) {
  const int n = queueLength(host);
  for (int i = 0; i < n; i++) {
    effectInstance* fx = host->queue[i];
    if (fx->bypassed || !fx->changedSliders) continue;
    drawSliderLines(host, i, fx->changedSliders);
    fx->changedSliders = 0;
  }
}

void refreshFromAudio(effectHost* host) {
  if (--host->ui->refreshDivider > 0) return;
  // More than 40 ms of audio since the last pass: the interface lags.
  const bool lagging = host->refreshCountdown < -3 * host->bytesPer10ms;
  host->ui->refreshDivider = lagging ? 0 : kRefreshPasses;
  if (host->uiMode == modeMain) redrawChangedSliders(host);
  if (host->redrawPending) {
    if (host->uiMode == modeMain) drawMainScreen(host, nullptr, screenRedraw::whole);
    host->redrawPending = 0;
  }
}

// The load figures are averages over about a second: they are looked at
// twice a second, and the screen is redrawn only when one reads otherwise.
void refreshLoadTexts(effectHost* host) {
  if (host->uiMode != modeMain) return;
  const std::int64_t now = uiNowMs();
  if (now >= host->ui->loadTextsCheckedMs && now - host->ui->loadTextsCheckedMs < 500) return;
  host->ui->loadTextsCheckedMs = now;
  std::string texts = loadTextsSignature(host);
  if (texts == host->ui->shownLoadTexts) return;
  host->ui->shownLoadTexts = std::move(texts);
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

void handleKey(effectHost* host, int key) {
  if (key == keyResize) {
    handleResize(host);
    return;
  }
  // Nothing on screen to act on: keys are dropped until the terminal grows.
  if (terminalTooSmall(*host->ui->screen)) {
    if (key == ctrlKey('L')) redrawCurrentScreen(host);
    return;
  }
  if (host->uiMode == modeScope && !passesThroughScope(key)) {
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
    return;
  }
  handleModeKey(host, key);
}

void readKeys(effectHost* host) {
  for (int n = 0; n < kKeysPerPass && host->quitRequests == 0; n++) {
    const int key = nextKey(host);
    if (key == kNoKey) return;
    handleKey(host, key);
  }
}

}  // namespace

void resetKeyDecoder() { keyDecoder = escDecoder{}; }

void uiStep(effectHost* host, int refresh) {
  if (!host->uiActive || !host->ui || !host->ui->screen) return;
  std::unique_lock<std::mutex> pass(host->lock);
  host->passLock = &pass;
  if (host->uiMode == modeScope) drawScope(host);
  // The slot digit has been shown long enough (or the pass is the first).
  if (host->footDisplayCountdown < 0) {
    footboardShowBank(host);
    host->footDisplayCountdown = 0;
  }
  if (host->uiMode == modeMain || host->uiMode == modeScope) drawXrunCounters(host);
  if (refresh || host->refreshCountdown < 0) {
    // A recording that met the size limit of its header, or a full disk,
    // is closed here.
    if (stopEndedRecording(host)) host->redrawPending = 1;
    refreshFromAudio(host);
    refreshLoadTexts(host);
    host->refreshCountdown = host->bytesPer10ms;
    if (host->quitRequests == 0) {
      // MIDI, like the footboard, acts in the pass that reads the keys.
      midiPoll(host);
      readKeys(host);
    }
  }
  host->passLock = nullptr;
}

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
    case modeOverwriteTake:
      handleOverwriteTakeKey(host, key);
      break;
    case modeEffectEditor:
      handleEffectEditorKey(host, key);
      break;
    case modeDataEditor:
      // A closed editor gives the keyboard back to the data file browser,
      // on the slider's current file.
      if (dataEditorKey(host, key) < 0) openDataBrowser(host);
      break;
    default:
      break;
  }
}

const char* mainScreenPrompt(effectHost* host) {
  switch (host->uiMode) {
    case modeMove: return kMovePrompt;
    case modeValueEntry: return host->ui->promptText;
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
  if (!host->ui || !host->ui->screen) return;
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
    case modeOverwriteTake:
      drawOverwriteTakeScreen(host);
      break;
    case modeEffectEditor:
    case modeDataEditor:
      if (host->ui->editor) {
        editorRedrawAll(host->ui->editor);
        break;
      }
      [[fallthrough]];
    default:
      drawMainScreen(host, mainScreenPrompt(host), screenRedraw::whole);
      redrawPromptOverlay(host);
      break;
  }
}
