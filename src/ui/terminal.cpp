/*
 * Starts the interface on its terminal, handles a change of size and supplies the interface's
 * millisecond clock. uiStart and handleResize both set sliderColumn to a quarter of the width
 * before drawing, then scroll the selected effect into view with three passes; a terminal below
 * the minimum size shows only its notice. The clock is a replaceable function pointer that falls
 * back to the steady clock.
 */
#include "ui/terminal.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "effects/effectHost.h"
#include "effects/presetLoad.h"
#include "ui/mainScreen.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

void uiStart(effectHost* host, bool restoreLast) {
  if (restoreLast) restoreLastPreset(host);
  host->ui->sliderColumn = host->ui->screen->cols() / 4;
  drawMainScreen(host, nullptr, screenRedraw::whole);
  scrollToSelection(host, 3);
  // The first pass puts the bank letter on the footboard display.
  host->footDisplayCountdown = -1;
  // Bytes of audio in 10 ms: 2 channels of 16 bits at 48000 Hz give 2 * 2 * 48000 / 100 = 1920.
  host->bytesPer10ms = host->nch * (host->bps / 8) * host->srate / 100;
}

bool terminalTooSmall(const terminalScreen& screen) {
  return screen.lines() < kMinScreenLines || screen.cols() < kMinScreenCols;
}

void drawTooSmall(terminalScreen& screen) {
  static constexpr std::string_view notice = "Terminal too small";
  const int cols = screen.cols();
  const int len = std::min(static_cast<int>(notice.size()), cols);
  screen.erase();
  screen.put(screen.lines() / 2, (cols - len) / 2, notice.substr(0, static_cast<size_t>(std::max(len, 0))),
             kAttrPlain);
  screen.parkCursor();
}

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

namespace {

std::int64_t systemMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Read by uiNowMs on every call, so a clock set by setUiClock applies from the next reading on.
uiClockFunction current = systemMs;

}  // namespace

std::int64_t uiNowMs() { return current(); }

void setUiClock(uiClockFunction clock) { current = clock ? clock : systemMs; }
