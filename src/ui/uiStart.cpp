#include "ui/uiStart.h"

#include "effects/effectHost.h"
#include "effects/presetLoad.h"
#include "ui/mainScreen.h"
#include "ui/terminalScreen.h"

void uiStart(effectHost* host, bool restoreLast) {
  if (restoreLast) restoreLastPreset(host);
  host->sliderColumn = host->screen->cols() / 4;
  drawMainScreen(host, nullptr, 0);
  scrollToSelection(host, 3);
  // The first pass puts the bank letter on the footboard display.
  host->footDisplayCountdown = -1;
  host->bytesPer10ms = host->nch * (host->bps / 8) * host->srate / 100;
}
