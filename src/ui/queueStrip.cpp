/*
 * Draws the strip one row at a time: row 1 is the heading, and each later row is one queue entry
 * counted from queueStripFirst. Every row fills sliderColumn cells, the last of them a bold bar.
 */
#include "ui/queueStrip.h"

#include <algorithm>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/uiState.h"

namespace {

// The part of an effect's path after its last "/" or "\".
std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

int queueStripFirst(const effectHost* host, int lines) {
  // Example: 24 lines and selected effect 19 give first 1, so row 2 shows carets and the selection
  // lands on row 20; any selection below 19 gives 0.
  return host->selectedEffect < lines - 5 ? 0 : host->selectedEffect - lines + 6;
}

screenRow queueStripRow(const effectHost* host, int r, int lines) {
  const int width = host->ui->sliderColumn;
  screenRow row;
  row.clearRest = false;
  if (width < 1) return row;
  std::string text;
  uiAttr attr = kAttrPlain;
  if (r == 1) {
    text = host->bypassAll ? "Bypassed queue:" : "Effect queue:";
    // Padded with spaces, then cut to width - 1, so the heading fills every cell before the bar.
    text.resize(static_cast<size_t>(std::min(width, 500)), ' ');
    text.resize(std::min(text.size(), static_cast<size_t>(width - 1)));
    attr = (host->bypassAll ? host->ui->colorAttr[6] : host->ui->colorAttr[1]) | kAttrBold;
  } else {
    const int first = queueStripFirst(host, lines);
    const int index = first + r - 2;
    const size_t room = static_cast<size_t>(std::max(width - 2, 0));
    // Carets replace the first entry row only when entries lie above it and that row is not the
    // selection, so the selection is never hidden.
    if (first >= 1 && r == 2 && index != host->selectedEffect) {
      text = std::string(12, '^').substr(0, room);
    } else if (const effectInstance* fx = queueAt(host, index)) {
      text = fileNameOf(fx->name).substr(0, room);
      if (index == host->selectedEffect) attr = host->ui->colorAttr[2];
    }
  }
  row.add(text, attr);
  // Pads to width - 1 cells so the bar lines up on every row.
  row.add(std::string(static_cast<size_t>(std::max(width - 1 - static_cast<int>(text.size()), 0)), ' '), kAttrPlain);
  row.add("|", kAttrBold);
  return row;
}
