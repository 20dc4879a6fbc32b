#include "ui/mainScreen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "ui/effectTitleRows.h"
#include "ui/keyLegend.h"
#include "ui/queueStrip.h"
#include "ui/sliderLine.h"
#include "ui/statusLine.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/uiState.h"

const char kMovePrompt[] = "Use up/down to move, ESC or ENTER when finished";

namespace {

constexpr int kErrorLine = -1;  // in a block's line list: the "ERROR IN CODE" line

std::string_view cut(std::string_view text, int room) {
  return text.substr(0, static_cast<size_t>(std::clamp(room, 0, static_cast<int>(text.size()))));
}

// Draws effect i's block from `row`; false when the effect area is full.
bool drawEffectBlock(effectHost* host, int i, int& row, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  const int cols = s.cols(), lastRow = s.lines() - 4;
  const bool moving = prompt == kMovePrompt;
  const bool editing = prompt != nullptr && prompt == host->ui->promptText;
  effectInstance& fx = *host->queue[i];
  drawScreenRow(s, row, host->ui->sliderColumn, effectTitleRow(host, i, cols, moving));
  for (sliderDef& d : fx.sliders) d.screenRow = d.screenCol = 0;

  std::vector<int> lines;
  if (hasCodeError(fx)) lines.push_back(kErrorLine);
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) lines.push_back(k);

  const uiAttr b = effectBlockAttr(host, i, moving);
  bool room = ++row <= lastRow;
  size_t drawn = 0;
  for (; drawn < lines.size() && room; drawn++, room = ++row <= lastRow) {
    const int k = lines[drawn];
    if (k == kErrorLine) {
      drawScreenRow(s, row, host->ui->sliderColumn, codeErrorRow(host, fx, cols));
      continue;
    }
    const bool selected = i == host->selectedEffect && k == fx.selectedSlider && !moving;
    const uiAttr lineAttr = selected ? host->ui->colorAttr[5] : b;
    const sliderLine line = sliderLineRow(host, fx, k, cols, lineAttr, selected && editing ? host->ui->colorAttr[2] : lineAttr);
    drawScreenRow(s, row, host->ui->sliderColumn, line.row);
    fx.sliders[k].screenRow = row;
    fx.sliders[k].screenCol = line.nameLength + 2;
    if (selected) {
      host->ui->valueRow = row;
      host->ui->valueCol = host->ui->sliderColumn + line.nameLength;
    }
  }
  // A block drawn to its last line counts as visible even when it filled
  // the area exactly.
  if (drawn == lines.size()) host->ui->lastVisible = i;
  return room;
}

void drawEffectArea(effectHost* host, const char* prompt) {
  int row = 1;
  const int n = queueLength(host);
  for (int i = std::max(host->ui->firstVisible, 0); i < n; i++) {
    if (!drawEffectBlock(host, i, row, prompt)) {
      host->ui->lastDrawn = i;
      return;
    }
  }
  host->ui->lastDrawn = n;
}

void drawNotice(effectHost* host) {
  terminalScreen& s = *host->ui->screen;
  const std::string_view notice = cut("No effects active -- hit A to add an effect", s.cols());
  s.put((s.lines() - 3) / 2 + 1, (s.cols() - static_cast<int>(notice.size())) / 2, notice, host->ui->colorAttr[6]);
}

void drawPromptRow(effectHost* host, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  if (prompt) {
    screenRow row;
    row.add(prompt, host->ui->colorAttr[2]);
    row.clearAttr = host->ui->colorAttr[2];
    drawScreenRow(s, s.lines() - 2, 0, row);
  } else {
    drawScreenRow(s, s.lines() - 2, 0, keyLegendRow(host->ui->colorAttr, host->noQuit, host->noWriteout));
  }
}

void drawFullScreen(effectHost* host, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  const int lines = s.lines(), cols = s.cols();
  host->ui->shownOverruns = host->ui->shownUnderruns = -1;
  const int n = queueLength(host);
  if (host->selectedEffect >= n && host->selectedEffect > 0) host->selectedEffect = n - 1;
  // Set again where the selected slider is drawn; 0 tells the value entry
  // that it is not on screen.
  host->ui->valueRow = host->ui->valueCol = 0;
  s.erase();
  drawScreenRow(s, 0, 0, statusLineRow(host, cols));
  if (n == 0) {
    drawNotice(host);
  } else {
    drawEffectArea(host, prompt);
    if (host->ui->sliderColumn >= 3)
      for (int r = 1; r <= lines - 3; r++) drawScreenRow(s, r, 0, queueStripRow(host, r, lines));
  }
  // Drawn over the strip's last row, which is not cleared first.
  if (host->statusText[0]) s.put(lines - 3, 0, cut(host->statusText, cols - 10), host->ui->colorAttr[2]);
  drawPromptRow(host, prompt);
  s.put(lines - 1, 0, cut(host->ui->titleText, cols - 1), kAttrPlain);
  s.parkCursor();
}

}  // namespace

void drawMainScreen(effectHost* host, const char* prompt, int slidersOnly) {
  if (!host->ui || !host->ui->screen) return;
  if (slidersOnly) {
    const effectInstance* fx = queueAt(host, host->selectedEffect);
    if (fx && fx->selectedSlider >= 0 && fx->selectedSlider < 8)
      drawSliderLines(host, host->selectedEffect, 1 << fx->selectedSlider);
    return;
  }
  if (terminalTooSmall(*host->ui->screen)) {
    drawTooSmall(*host->ui->screen);
    return;
  }
  drawFullScreen(host, prompt);
}

void drawStatusLine(effectHost* host) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  terminalScreen& s = *host->ui->screen;
  drawScreenRow(s, 0, 0, statusLineRow(host, s.cols()));
  s.parkCursor();
}

void drawSliderLines(effectHost* host, int index, int mask) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  if (index < host->ui->firstVisible || index > host->ui->lastDrawn || host->uiMode != modeMain) return;
  effectInstance* fx = queueAt(host, index);
  if (!fx) return;
  terminalScreen& s = *host->ui->screen;
  const uiAttr b = (fx->bypassed || host->bypassAll) ? kAttrPlain : host->ui->colorAttr[index % 2 == 0 ? 3 : 4];
  for (int k = 0; k < 8 && (mask >> k) != 0; k++) {
    const sliderDef& d = fx->sliders[k];
    if (!(mask & (1 << k)) || !sliderExists(*fx, k) || (d.screenRow == 0 && d.screenCol == 0)) continue;
    const bool selected = index == host->selectedEffect && k == fx->selectedSlider;
    const uiAttr attr = selected ? host->ui->colorAttr[5] : b;
    drawScreenRow(s, d.screenRow, host->ui->sliderColumn, sliderLineRow(host, *fx, k, s.cols(), attr, attr).row);
  }
  s.parkCursor();
}

void drawXrunCounters(effectHost* host) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  const auto [overruns, underruns] = readXrunCounts(host);
  if (overruns == static_cast<unsigned>(host->ui->shownOverruns) && underruns == static_cast<unsigned>(host->ui->shownUnderruns))
    return;
  if (overruns == 0 && underruns == 0) return;
  host->ui->shownOverruns = static_cast<int>(overruns);
  host->ui->shownUnderruns = static_cast<int>(underruns);
  terminalScreen& s = *host->ui->screen;
  const std::string text = xrunCounterText(overruns, underruns);
  s.put(0, std::max(s.cols() - static_cast<int>(text.size()), 0), text, host->ui->colorAttr[6]);
  s.parkCursor();
}

void scrollToSelection(effectHost* host, int passes, const char* prompt) {
  // Nothing is laid out on a terminal too small to use.
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  for (; passes > 0; passes--) {
    const int top = host->ui->firstVisible;
    int newTop = top;
    if (host->selectedEffect < top)
      newTop = host->selectedEffect;
    else if (host->selectedEffect > host->ui->lastVisible)
      newTop = passes == 1 ? host->selectedEffect : host->selectedEffect - (host->ui->lastVisible - top) / 2;
    if (newTop == top) return;
    host->ui->firstVisible = newTop;
    drawMainScreen(host, prompt, 0);
  }
}
