#include "ui/scope.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "effects/sampleConversion.h"
#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "ui/terminal.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// Truncation toward zero that stays defined for any double: out-of-range
// values and NaN land below every row, so they draw nothing.
int64_t traceRow(double y) {
  if (!(y > -1e15 && y < 1e15)) return INT64_MIN;
  return static_cast<int64_t>(y);
}

// Kept between pictures: it is reallocated only when the screen size
// changes, not on every picture.
std::vector<char> picture;

}  // namespace

void scopeRows(const unsigned char* buffer, int frames, int bps, int nch, int lines, int cols,
               char* out) {
  if (!buffer || !out || cols < 1 || lines < 1) return;
  if (frames > kScopeMaxFrames) frames = kScopeMaxFrames;
  if (frames < 0) frames = 0;
  const bool known = sampleFormatProcessed(bps, 1) && nch >= 1;
  const int64_t frameBytes = static_cast<int64_t>(nch) * bytesPerSample(bps);
  // 16.16 fixed-point frame position per column.
  const int64_t step = static_cast<int64_t>(frames) * 65536 / cols;
  for (int r = 0; r < lines; r++) {
    char* row = out + static_cast<int64_t>(r) * cols;
    int64_t position = 0, previous = 0;
    for (int c = 0; c < cols; c++) {
      const int64_t frame = position >> 16;
      position += step;
      double v = 0;
      if (known && frame < frames) v = sampleToDouble(buffer + frame * frameBytes, bps);
      const int64_t y = traceRow((lines - 1) * (v * 0.5 + 0.5) + 0.5);
      char ch = ' ';
      if (y == r) {
        if (c > 0 && y > previous) ch = '`';
        else if (y < previous) ch = ',';
        else ch = '-';
      }
      row[c] = ch;
      previous = y;
    }
  }
}

std::string scopeRowsText(const unsigned char* buffer, int frames, int bps, int nch, int lines,
                          int cols) {
  if (lines < 1 || cols < 1) return {};
  std::string text(static_cast<size_t>(lines) * cols, ' ');
  scopeRows(buffer, frames, bps, nch, lines, cols, text.data());
  return text;
}

void drawScope(effectHost* host) {
  scopeCapture& capture = scopeCaptured();
  if (!capture.fresh) return;
  capture.fresh = false;
  terminalScreen* screen = host->ui ? host->ui->screen : nullptr;
  if (!screen) return;
  const int lines = screen->lines(), cols = screen->cols();
  // A terminal too small to use shows only its notice.
  if (cols < 1 || lines < 1 || terminalTooSmall(*screen)) return;
  const size_t need = static_cast<size_t>(lines) * cols;
  if (picture.size() != need) picture.assign(need, ' ');
  scopeRows(capture.samples.data(), capture.frames, capture.bps, 1, lines, cols, picture.data());
  // Row r goes to screen line r + 1; the last row falls below the screen.
  for (int r = 0; r + 1 < lines; r++)
    screen->put(r + 1, 0, std::string_view(picture.data() + static_cast<size_t>(r) * cols, cols), kAttrPlain);
}

void startScope(effectHost* host) {
  host->uiMode = modeScope;
  scopeCaptured().fresh = false;  // a picture of before the view opened is not shown
  if (host->ui && host->ui->screen) host->ui->screen->erase();
}

bool passesThroughScope(int key) {
  switch (key) {
    case keyUp: case keyDown: case keyLeft: case keyRight: case 'B': case 'b': return true;
    default: return (key >= '0' && key <= '9') || isFunctionKey(key);
  }
}
