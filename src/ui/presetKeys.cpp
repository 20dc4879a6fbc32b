/*
 * Loads slots and changes banks for the main screen's F keys, the footboard buttons and MIDI
 * program changes, keeping the footboard display timed through footDisplayCountdown.
 */
#include "ui/presetKeys.h"

#include "effects/effectHost.h"
#include "effects/lastPreset.h"
#include "effects/presetLoad.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/mainScreen.h"
#include "ui/modeHandlers.h"
#include "ui/uiState.h"

namespace {

constexpr int kBanks = 26;

int oneSecondOfAudio(const effectHost* host) { return host->nch * (host->bps / 8) * host->srate; }

}  // namespace

void loadPresetSlot(effectHost* host, int n) {
  // Reset before presetLoad, so the queue starts from its first effect and top row unless the load
  // changes them.
  host->selectedEffect = 0;
  host->ui->firstVisible = 0;
  presetLoad(host, host->currentBank, n);
  drawMainScreen(host, nullptr, 0);
  scrollToSelection(host, 3);
  footboardShow('0' + n % 10);
  host->footDisplayCountdown = oneSecondOfAudio(host);
  saveLastPreset(host, host->currentBank, n);
}

void stepPresetBank(effectHost* host, int delta) {
  // Example: bank A (0) with delta -1 gives (-1 % 26 + 26) % 26 = 25, bank Z; adding 26 undoes the
  // negative remainder of C++'s %.
  selectPresetBank(host, ((host->currentBank + delta) % kBanks + kBanks) % kBanks);
}

void selectPresetBank(effectHost* host, int bank) {
  host->currentBank = bank;
  // Row 0 is the status line on the main screen and in the scope view only.
  if (isMainScreenMode(host->uiMode) || host->uiMode == modeScope) drawStatusLine(host);
  footboardShow('A' + host->currentBank);
  // In trigger mode the letter stays for one second of audio; otherwise the countdown is cleared.
  host->footDisplayCountdown = host->footTriggerMode ? oneSecondOfAudio(host) : 0;
}
