#include "ui/uiStep.h"

#include <mutex>

#include "app/effectHost.h"
#include "footboard/footButtonKey.h"
#include "footboard/footboard.h"
#include "ui/escDecoder.h"
#include "ui/mainScreen.h"
#include "ui/modeHandlers.h"
#include "ui/terminalScreen.h"
#include "ui/uiClock.h"
#include "ui/uiKey.h"
#include "ui/uiMode.h"

namespace {

// Process-wide, like the keyboard it decodes.
escDecoder keyDecoder;

constexpr int kKeysPerPass = 16;

// The keys that act in the oscilloscope view without leaving it: the slider
// and selection arrows, bypass, triggers and presets.
bool passesInScope(int key) {
  switch (key) {
    case keyUp: case keyDown: case keyLeft: case keyRight: case 'B': case 'b': return true;
    default: return (key >= '0' && key <= '9') || isFunctionKey(key);
  }
}

// The next key to act on, or kNoKey when the pass should stop reading.
int nextKey(effectHost* host) {
  int raw = host->screen->readKey();
  if (raw == keyResize) return keyResize;
  // The footboard speaks when the keyboard is silent; its buttons become
  // keys (or act at once) before escape decoding, like typed keys.
  if (raw == kNoKey) raw = footButtonKey(host, footboardPoll(host));
  return translateKey(decodeEscape(keyDecoder, raw, uiNowMs()));
}

void readKeys(effectHost* host) {
  for (int n = 0; n < kKeysPerPass && host->quitRequests == 0; n++) {
    const int key = nextKey(host);
    if (key == kNoKey) return;
    if (key == keyResize) {
      redrawCurrentScreen(host);
      continue;
    }
    if (host->uiMode == modeScope && !passesInScope(key)) {
      host->uiMode = modeMain;
      drawMainScreen(host, nullptr, 0);
      continue;
    }
    handleModeKey(host, key);
  }
}

}  // namespace

void resetKeyDecoder() { keyDecoder = escDecoder{}; }

void uiStep(effectHost* host, int refresh) {
  if (!host->uiActive || !host->screen) return;
  std::unique_lock<std::mutex> pass(host->lock);
  host->passLock = &pass;
  // The slot digit has been shown long enough (or the pass is the first).
  if (host->footDisplayCountdown < 0) {
    footboardShowBank(host);
    host->footDisplayCountdown = 0;
  }
  if (refresh || host->refreshCountdown < 0) {
    if (host->redrawPending) {
      if (host->uiMode == modeMain) drawMainScreen(host, nullptr, 0);
      host->redrawPending = 0;
    }
    host->refreshCountdown = host->bytesPer10ms;
    if (host->quitRequests == 0) readKeys(host);
  }
  host->passLock = nullptr;
}
