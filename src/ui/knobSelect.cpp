/*
 * Runs the knob prompt. startKnobSelect clears the status and input, switches uiMode to
 * modeKnobSelect and draws the question. handleKnobSelectKey then stores a digit on the selected
 * slider or cancels, and either way returns to the main screen.
 */
#include "ui/knobSelect.h"

#include <cstdio>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "ui/effectTitleRows.h"
#include "ui/mainScreen.h"
#include "ui/screenRow.h"
#include "ui/terminalScreen.h"
#include "ui/terminalSize.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

const char kKnobPrompt[] = "Select a knob (1-9, or 0 to remove) to attach to this slider: ";

namespace {

void leaveKnobSelect(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
}

}  // namespace

void drawKnobPrompt(effectHost* host) {
  terminalScreen* s = host->ui->screen;
  // Nothing is drawn without a screen or when the terminal is too small.
  if (!s || terminalTooSmall(*s)) return;
  // Clears the row above the prompt row; the prompt itself goes on the second-last row.
  s->clearToEol(s->lines() - 3, 0, kAttrPlain);
  screenRow row;
  row.add(kKnobPrompt, host->ui->colorAttr[2] | kAttrBold);
  row.clearAttr = host->ui->colorAttr[2];
  drawScreenRow(*s, s->lines() - 2, 0, row);
  s->parkCursor();
}

void startKnobSelect(effectHost* host) {
  host->statusText[0] = 0;
  host->ui->inputLine[0] = 0;
  host->uiMode = modeKnobSelect;
  drawKnobPrompt(host);
}

void handleKnobSelectKey(effectHost* host, int key) {
  // Keys other than digits, Enter, Ctrl+L and Esc are ignored and leave the prompt open.
  if (key >= '0' && key <= '9') {
    effectInstance* fx = queueAt(host, host->selectedEffect);
    // The digit is stored as the knob number, so 0 stores knob 0. If the slider no longer exists,
    // nothing is stored but the prompt still closes.
    if (fx && sliderExists(*fx, fx->selectedSlider)) fx->sliders[fx->selectedSlider].knob = key - '0';
    leaveKnobSelect(host);
  } else if (isEnterKey(key) || key == ctrlKey('L') || key == keyEsc) {
    std::snprintf(host->statusText, sizeof host->statusText, "%s", "Knob set canceled");
    leaveKnobSelect(host);
  }
}
