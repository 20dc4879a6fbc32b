#include "footboard/footButtonKey.h"

#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/mainScreen.h"
#include "ui/uiKey.h"

namespace {

bool inEditor(int mode) { return mode == modeEffectEditor || mode == modeDataEditor; }
bool onPresetScreen(int mode) { return mode == modePresetSave || mode == modePresetLoad; }

// The screens where F1 to F4 mean presets 1 to 4 of the bank (or, behind a
// y/N question, are ignored): anywhere else buttons 1 to 4 go back to the
// main screen first.
bool keepsScreenForPresets(int mode) {
  switch (mode) {
    case modeMain: case modeScope: case modePresetSave: case modePresetLoad:
    case modeRemovePresetFromSave: case modeRemovePresetFromLoad:
      return true;
    default:
      return false;
  }
}

// A question or description about a preset of the shown bank is pending
// there: a bank change under it would make the answer remove or rename a
// preset of another bank.
bool asksAboutPresetOfBank(int mode) {
  return mode == modeRemovePresetFromSave || mode == modeRemovePresetFromLoad || mode == modeRenamePreset;
}

int oneSecondOfAudio(const effectHost* host) { return host->nch * (host->bps / 8) * host->srate; }

void toggleTriggerMode(effectHost* host) {
  host->footTriggerMode = !host->footTriggerMode;
  footboardShowBank(host);
  host->footDisplayCountdown = 0;
}

void stepBank(effectHost* host, int delta) {
  host->currentBank = (host->currentBank + delta + 26) % 26;
  footboardShow('A' + host->currentBank);
  host->footDisplayCountdown = host->footTriggerMode ? oneSecondOfAudio(host) : 0;
}

}  // namespace

int footButtonKey(effectHost* host, int button) {
  if (button < '1' || button > '7') return button;
  const int d = button - '0';
  const int mode = host->uiMode;
  if (inEditor(mode)) {
    host->triggerPending |= 1 << d;
    return kNoKey;
  }
  if (d == 7) {
    if (!onPresetScreen(mode)) toggleTriggerMode(host);
    return kNoKey;
  }
  if (host->footTriggerMode && !onPresetScreen(mode)) {
    host->triggerPending |= 1 << d;
    return kNoKey;
  }
  if (d == 5 || d == 6) {
    if (mode == modeMain || onPresetScreen(mode)) return functionKey(d == 6 ? 12 : 11);
    if (!asksAboutPresetOfBank(mode)) stepBank(host, d == 6 ? 1 : -1);
    return kNoKey;
  }
  if (!keepsScreenForPresets(mode)) {
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
  }
  return functionKey(d);
}
