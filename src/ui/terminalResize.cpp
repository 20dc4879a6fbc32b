#include "ui/terminalResize.h"

#include "effects/effectHost.h"
#include "ui/mainScreen.h"
#include "ui/modeHandlers.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/uiState.h"

void handleResize(effectHost* host) {
  if (!host->ui || !host->ui->screen) return;
  terminalScreen& s = *host->ui->screen;
  // A shown strip keeps its quarter of the width; a hidden one (Tab) stays
  // hidden. A screen too small to use changes nothing until it grows.
  if (!terminalTooSmall(s) && host->ui->sliderColumn != 2) host->ui->sliderColumn = s.cols() / 4;
  redrawCurrentScreen(host);
  if (terminalTooSmall(s) || !isMainScreenMode(host->uiMode)) return;
  const int top = host->ui->firstVisible;
  scrollToSelection(host, 3, mainScreenPrompt(host));
  if (host->ui->firstVisible != top) redrawPromptOverlay(host);
}
