/*
 * Dispatches the main screen's keys. handleMainKey folds letters to upper case and maps each key
 * to a command. Most commands change effectHost state and redraw through drawMainScreen. Others
 * hand over to prompts and browsers that switch uiMode themselves. Digits only set pending trigger
 * bits, and F1 to F10 load preset slots.
 */
#include "ui/mainKeys.h"

#include "editor/effectEditing.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectQueue.h"
#include "ui/addEffectKeys.h"
#include "ui/dataBrowser.h"
#include "ui/effectTitleRows.h"
#include "ui/knobSelect.h"
#include "ui/mainScreen.h"
#include "ui/moveMode.h"
#include "ui/nudgeSlider.h"
#include "ui/presetBank.h"
#include "ui/presetKeys.h"
#include "ui/scope.h"
#include "ui/selection.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/valueEntry.h"
#include "ui/writeoutName.h"

namespace {

effectInstance* selectedEffect(effectHost* host) { return queueAt(host, host->selectedEffect); }

bool hasSelectedSlider(effectHost* host) {
  const effectInstance* fx = selectedEffect(host);
  return fx && sliderExists(*fx, fx->selectedSlider);
}

void redraw(effectHost* host) { drawMainScreen(host, nullptr, 0); }

// Tab: the queue strip comes and goes.
void toggleStrip(effectHost* host) {
  // Any width other than 2 becomes 2, and 2 becomes a quarter of the terminal width; on 80 columns
  // that is 20.
  host->ui->sliderColumn = host->ui->sliderColumn == 2 ? host->ui->screen->cols() / 4 : 2;
  redraw(host);
}

void enterOnSlider(effectHost* host) {
  host->ui->inputLine[0] = 0;
  host->statusText[0] = 0;
  if (!hasSelectedSlider(host)) return;
  // A file slider opens the data browser instead of the typed-value prompt.
  if (selectedFileSlider(host)) {
    openDataBrowser(host);
    return;
  }
  startValueEntry(host);
}

void removeSelected(effectHost* host) {
  queueRemove(host, host->selectedEffect);
  const int n = queueLength(host);
  // Pulls the selection back to the new last effect when it now points past the end. With 3
  // effects and index 2 removed, n is 2 and the selection becomes 1. Index 0 stays 0 even when the
  // queue is emptied.
  if (host->selectedEffect > 0 && host->selectedEffect >= n - 1) host->selectedEffect = n - 1;
  redraw(host);
  scrollToSelection(host, 3);
}

void goHome(effectHost* host) {
  host->selectedEffect = 0;
  host->ui->firstVisible = 0;
  if (effectInstance* fx = selectedEffect(host)) {
    // A negative result means the effect has no slider, and the slider selection is then left as
    // it was.
    const int k = firstExistingSlider(*fx);
    if (k >= 0) fx->selectedSlider = k;
  }
  redraw(host);
}

void goEnd(effectHost* host) {
  // With an empty queue End does nothing, so selectedEffect never becomes -1.
  if (queueLength(host) == 0) return;
  host->selectedEffect = queueLength(host) - 1;
  effectInstance* fx = selectedEffect(host);
  const int k = lastExistingSlider(*fx);
  if (k >= 0) fx->selectedSlider = k;
  redraw(host);
  scrollToSelection(host, 3);
}

void nudge(effectHost* host, double delta) {
  // The main screen is redrawn only when nudgeSlider reports true.
  if (nudgeSlider(host, delta)) drawMainScreen(host, nullptr, 1);
}

}  // namespace

void handleMainKey(effectHost* host, int key) {
  // Letters act in either case; only Shift+B and b are told apart.
  const int k = key >= 'a' && key <= 'z' && key != 'b' ? key - 'a' + 'A' : key;
  switch (k) {
    case 'E':
    case ctrlKey('E'): startEffectEditing(host); break;
    case '\t': toggleStrip(host); break;
    case '\n':
    case '\r': enterOnSlider(host); break;
    case ctrlKey('L'):
      redraw(host);
      // Rebuilds the screen's contents, then asks the terminal screen for a full repaint.
      host->ui->screen->repaint();
      break;
    case ctrlKey('O'): startScope(host); break;
    case 'B':
      host->bypassAll = !host->bypassAll;
      redraw(host);
      break;
    case 'b':
      if (queueBypass(host, host->selectedEffect)) redraw(host);
      break;
    case 'D':
    case keyDelete: removeSelected(host); break;
    case 'K':
      if (hasSelectedSlider(host)) startKnobSelect(host);
      break;
    case 'M': startMove(host); break;
    case 'A':
    case keyInsert: openAddEffect(host); break;
    case 'L': openPresetBank(host, 1); break;
    case 'S': openPresetBank(host, 0); break;
    case 'W': writeoutCommand(host); break;
    case 'Q':
      // Refused silently while quitting is locked.
      if (!host->noQuit) host->quitRequests = host->quitRequests + 1;
      break;
    case keyDown: selectNext(host, 0); break;
    case keyPageDown: selectNext(host, 1); break;
    case keyUp: selectPrevious(host, 0); break;
    case keyPageUp: selectPrevious(host, 1); break;
    case keyLeft: nudge(host, -0.01); break;
    case keyRight: nudge(host, 0.01); break;
    case keyHome: goHome(host); break;
    case keyEnd: goEnd(host); break;
    // F11 and F12 step through the preset bank; translateKey also delivers F7 and F8 as these.
    case functionKey(11): stepPresetBank(host, -1); break;
    case functionKey(12): stepPresetBank(host, 1); break;
    default:
      // Digits OR a bit into triggerPending, so '3' sets 1 << 3 = 8 and several digits add up. F1
      // to F10 load preset slots 1 to 10.
      if (k >= '0' && k <= '9') host->triggerPending |= 1 << (k - '0');
      else if (k >= functionKey(1) && k <= functionKey(10)) loadPresetSlot(host, k - functionKey(1) + 1);
      break;
  }
}
