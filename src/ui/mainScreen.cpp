#include "ui/mainScreen.h"

#include <algorithm>
#include <string>

#include "app/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/titleLine.h"

namespace {

// Text at (row, 0) cut to maxChars, rest of the row cleared.
void drawRow(terminalScreen& s, int row, const std::string& text, int maxChars, uiAttr attr) {
  if (maxChars <= 0) return;
  s.put(row, 0, std::string_view(text).substr(0, static_cast<size_t>(maxChars)), attr);
  s.clearToEol(row, std::min(static_cast<int>(text.size()), maxChars), attr);
}

}  // namespace

void drawStatusLine(effectHost* host) {
  terminalScreen& s = *host->screen;
  drawRow(s, 0, statusLineText(host), s.cols() - 1, host->colorAttr[6]);
  s.parkCursor();
}

void drawMainScreen(effectHost* host, const char*, int slidersOnly) {
  if (slidersOnly || !host->screen) return;
  terminalScreen& s = *host->screen;
  s.erase();
  drawStatusLine(host);
  if (host->queue.empty()) {
    static const std::string notice = "No effects active -- hit A to add an effect";
    const int len = std::min(static_cast<int>(notice.size()), s.cols());
    s.put((s.lines() - 3) / 2 + 1, (s.cols() - len) / 2, notice.substr(0, static_cast<size_t>(len)),
          host->colorAttr[6]);
  }
  if (host->statusText[0])
    s.put(s.lines() - 3, 0, std::string_view(host->statusText).substr(0, std::max(s.cols() - 10, 0)),
          host->colorAttr[2]);
  drawRow(s, s.lines() - 1, host->titleText, s.cols() - 1, kAttrPlain);
  s.parkCursor();
}
