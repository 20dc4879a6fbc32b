/*
 * Draws the first channel of a sample block as rows of characters. Each column reads one frame at
 * an evenly spaced position and maps its value to a row. That row is marked with a character
 * chosen by the direction taken from the previous column. scopeRowsText runs scopeRows into a
 * string of exactly lines * cols characters.
 */
#include "app/scopeRows.h"

#include <cstdint>

#include "app/sampleConversion.h"

namespace {

// Truncation toward zero that stays defined for any double: out-of-range
// values and NaN land below every row, so they draw nothing.
int64_t screenRow(double y) {
  if (!(y > -1e15 && y < 1e15)) return INT64_MIN;
  return static_cast<int64_t>(y);
}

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
      // Example: 100 frames over 50 columns gives a step of 131072, so column c reads frame 2c.
      const int64_t frame = position >> 16;
      position += step;
      double v = 0;
      if (known && frame < frames) v = sampleToDouble(buffer + frame * frameBytes, bps);
      // Adding 0.5 before truncation rounds to the nearest row. With 9 lines, v = 0 gives 4.5,
      // which is row 4, and v = -1 gives row 0.
      const int64_t y = screenRow((lines - 1) * (v * 0.5 + 0.5) + 0.5);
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
