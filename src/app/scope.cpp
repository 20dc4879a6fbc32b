#include "app/scope.h"

#include <string_view>
#include <vector>

#include "app/processBlock.h"
#include "app/sampleConversion.h"
#include "app/scopeRows.h"
#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/uiMode.h"

namespace {

// Kept between pictures: it is reallocated only when the screen size
// changes, not on every frame of the audio thread.
std::vector<char> picture;

}  // namespace

void drawScope(effectHost* host, const unsigned char* buffer, int frames, int bps, int nch) {
  terminalScreen* screen = host->screen;
  if (!screen || !buffer) return;
  const int lines = screen->lines(), cols = screen->cols();
  // A terminal too small to use shows only its notice.
  if (cols < 1 || lines < 1 || terminalTooSmall(*screen)) return;
  const size_t need = static_cast<size_t>(lines) * cols;
  if (picture.size() != need) picture.assign(need, ' ');
  scopeRows(buffer, frames, bps, nch, lines, cols, picture.data());
  // Row r goes to screen line r + 1; the last row falls below the screen.
  for (int r = 0; r + 1 < lines; r++)
    screen->put(r + 1, 0, std::string_view(picture.data() + static_cast<size_t>(r) * cols, cols), kAttrPlain);
}

void scopeTick(effectHost* host, void* buffer, int size) {
  std::lock_guard<std::mutex> hold(host->lock);
  const int frameBytes = host->nch * bytesPerSample(host->bps);
  if (host->uiMode != modeScope || host->scopeCountdown >= 0 || frameBytes <= 0) return;
  host->scopeCountdown = static_cast<int>(static_cast<long long>(frameBytes) * host->srate / 30);
  drawScope(host, static_cast<const unsigned char*>(buffer), size / frameBytes, host->bps,
            host->nch);
}
