/*
 * Lets the user type a number for the selected slider of the selected effect. startValueEntry
 * builds a prompt showing the slider's range, clears host->inputLine and switches to
 * modeValueEntry. handleValueEntryKey collects digits, the point and the minus sign, and echoes
 * each change where the value stands. Enter stores the parsed number and reapplies the slider,
 * while ESC or Ctrl-L leave without storing. Both ways back redraw the main screen.
 */
#include "ui/valueEntry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "ui/effectTitleRows.h"
#include "ui/mainScreen.h"
#include "ui/sliderValueText.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiMode.h"

namespace {

// The selected slider of the selected effect, or nullptr.
sliderDef* selectedSlider(effectHost* host, effectInstance** owner) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx || !sliderExists(*fx, fx->selectedSlider)) return nullptr;
  *owner = fx;
  return &fx->sliders[fx->selectedSlider];
}

void storeTypedValue(effectHost* host) {
  effectInstance* fx = nullptr;
  sliderDef* s = selectedSlider(host, &fx);
  if (!host->inputLine[0] || !s) return;
  double value = 0;
  // No clamping: a typed value may leave the slider's range on purpose.
  if (s->variable && std::sscanf(host->inputLine, "%lf", &value) == 1) *s->variable = value;
  // The change mask has the slider's index as its bit position, so slider 3 gives 8. The change is
  // sent even when the typed text did not parse.
  applySliderChange(fx, 1 << fx->selectedSlider);
}

void leaveValueEntry(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
}

}  // namespace

void startValueEntry(effectHost* host) {
  effectInstance* fx = nullptr;
  const sliderDef* s = selectedSlider(host, &fx);
  if (!s) return;
  std::snprintf(host->promptText, sizeof host->promptText,
                "Enter a new value (range: %s..%s), ESC to abort, ENTER to save", formatRangeBound(s->min).c_str(),
                formatRangeBound(s->max).c_str());
  host->inputLine[0] = 0;
  host->uiMode = modeValueEntry;
  drawMainScreen(host, host->promptText, 0);
}

void handleValueEntryKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    storeTypedValue(host);
    leaveValueEntry(host);
    return;
  }
  if (key == ctrlKey('L') || key == keyEsc) {
    leaveValueEntry(host);
    return;
  }
  if (isBackspaceKey(key))
    eraseLastTyped(host);
  else if ((key >= '0' && key <= '9') || key == '.' || key == '-')
    appendTyped(host, static_cast<char>(key));
  echoValueEntry(host);
}

void echoValueEntry(effectHost* host) {
  terminalScreen* s = host->screen;
  // Nothing to echo into while the slider is off screen.
  if (!s || terminalTooSmall(*s) || host->valueRow <= 0) return;
  effectInstance* fx = nullptr;
  std::string text = host->inputLine;
  // With nothing typed yet, the slider's current value is echoed instead.
  if (text.empty() && selectedSlider(host, &fx)) text = formatSliderValue(fx, fx->selectedSlider);
  const int room = s->cols() - host->valueCol - 1;
  // One column stays free at the right edge: with 80 columns and the value at column 70, at most 9
  // characters show. A negative room cuts the text to nothing.
  text.resize(std::min(text.size(), static_cast<size_t>(std::max(room, 0))));
  s->put(host->valueRow, host->valueCol, text, host->colorAttr[2]);
  s->clearToEol(host->valueRow, host->valueCol + static_cast<int>(text.size()), host->colorAttr[5]);
  s->parkCursor();
}
