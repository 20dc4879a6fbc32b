/*
 * Handles keys on the preset bank screen in both its load and save forms, where load is 1 when
 * uiMode is modePresetLoad. handlePresetBankKey passes each key to handleKey, which does one of
 * the following: picks a slot, moves the highlight in presetCursor, changes bank, asks about a
 * removal, starts a rename, or types into inputLine. While the save screen is still up,
 * handlePresetBankKey then echoes the typed description. usePresetSlot finishes either form and
 * always leaves uiMode at modeMain. Redraws keep inputLine by copying it before drawPresetBank and
 * writing it back afterwards.
 */
#include "ui/presetBankKeys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "effects/effectHost.h"
#include "effects/lastPreset.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/gridCursor.h"
#include "ui/mainScreen.h"
#include "ui/presetBank.h"
#include "ui/promptRow.h"
#include "ui/renamePreset.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

constexpr int kSlots = 10;

char bankLetter(const effectHost* host) { return static_cast<char>('A' + host->currentBank); }

// The footboard shows the bank, or "-" while its buttons fire triggers.
void showBankOrTrigger(effectHost* host) { footboardShow(host->footTriggerMode ? '-' : bankLetter(host)); }

void cancel(effectHost* host, int load) {
  std::snprintf(host->statusText, sizeof host->statusText, "%s", load ? "Load preset canceled" : "Save preset canceled");
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
  showBankOrTrigger(host);
}

// Up, Down, Page Up, Page Down, Left, Right, Home and End; true when the
// cells must be drawn again.
bool moveCursor(effectHost* host, int key) {
  // Example: 100 columns and 24 lines give 2 cells per row and 4 rows shown, so the page step
  // passed to moveGridCursor is 8 of the 10 slots.
  terminalScreen& s = *host->ui->screen;
  const int c = presetCellColumns(s.cols());
  return moveGridCursor(key, host->ui->presetCursor, kSlots, c, c * presetCellRowsShown(s.lines()));
}

// F11 and F12: the banks do not wrap round here, unlike on the main screen.
void changeBank(effectHost* host, int delta, int load) {
  // At A, F11 leaves the bank at A, and at Z, F12 leaves it at Z; the summaries are then read
  // again for the new bank.
  host->currentBank = std::clamp(host->currentBank + delta, 0, 25);
  footboardShow(bankLetter(host));
  drawPresetBank(host, 0, load);
}

void askRemove(effectHost* host, int load) {
  // Delete on an unused slot does nothing; the question only appears for a slot whose summary
  // found a preset file.
  if (!host->ui->presetSummary[host->ui->presetCursor].used) return;
  char question[64];
  std::snprintf(question, sizeof question, "Remove preset in bank %c, slot %d (y/N)? ", bankLetter(host),
                host->ui->presetCursor + 1);
  drawPromptRow(host, question);
  host->uiMode = load ? modeRemovePresetFromLoad : modeRemovePresetFromSave;
}

void toggleStateSaving(effectHost* host) {
  // The typed description is copied before the redraw and written back after it, so the switch
  // flips without losing what was typed.
  const std::string typed = host->ui->inputLine;
  host->ui->saveStateWithPreset = host->ui->saveStateWithPreset ? 0 : 1;
  drawPresetBank(host, 1, 0);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
}

void handleKey(effectHost* host, int key, int load) {
  // The tests run in order: Enter and F1 to F10 pick a slot, and Ctrl+T acts only when saving. A
  // key that moveCursor reports as a move redraws the cells and goes no further. On the load
  // screen every other key except R is ignored, and on the save screen it goes into inputLine.
  if (isEnterKey(key)) {
    usePresetSlot(host, host->ui->presetCursor + 1, load);
  } else if (key >= functionKey(1) && key <= functionKey(10)) {
    // Example: F3 gives slot 3.
    usePresetSlot(host, key - functionKey(1) + 1, load);
  } else if (key == ctrlKey('L')) {
    drawPresetBank(host, 0, load);
    host->ui->screen->repaint();
  } else if (key == ctrlKey('T')) {
    if (!load) toggleStateSaving(host);
  } else if (key == keyEsc) {
    cancel(host, load);
  } else if (key == functionKey(11) || key == functionKey(12)) {
    changeBank(host, key == functionKey(11) ? -1 : 1, load);
  } else if (key == keyDelete) {
    askRemove(host, load);
  } else if (moveCursor(host, key)) {
    drawPresetBank(host, 1, load);
  } else if (load) {
    if ((key == 'r' || key == 'R') && host->ui->presetSummary[host->ui->presetCursor].used) startRenamePreset(host);
  } else {
    typeIntoLine(host, key);
  }
}

}  // namespace

void usePresetSlot(effectHost* host, int n, int load) {
  const int bank = host->currentBank;
  if (load) {
    presetLoad(host, bank, n);
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, 0);
    scrollToSelection(host, 3);
    // The footboard shows the slot's last digit, so slot 10 shows 0.
    footboardShow('0' + n % 10);
    // One second of audio, counted as channels times bytes per sample times sample rate.
    host->footDisplayCountdown = host->nch * (host->bps / 8) * host->srate;
    saveLastPreset(host, bank, n);
    return;
  }
  // The state-saving switch and the typed description go to presetSave with the slot.
  const bool saved = presetSave(host, bank, n, host->ui->saveStateWithPreset, host->ui->inputLine);
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
  showBankOrTrigger(host);
  // A preset that could not be written must not be what the next start
  // brings back.
  if (saved) saveLastPreset(host, bank, n);
}

void redrawPresetBankScreen(effectHost* host) {
  const int load = host->uiMode == modePresetLoad;
  const std::string typed = host->ui->inputLine;
  drawPresetBank(host, 0, load);
  // Only the save screen has a typed description to keep, echoed from presetPromptColumn.
  if (!load) {
    std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
    drawPromptEcho(host, host->ui->presetPromptColumn, host->ui->inputLine);
  }
}

void handlePresetBankKey(effectHost* host, int key) {
  const int load = host->uiMode == modePresetLoad;
  handleKey(host, key, load);
  // Checked after handleKey because Enter, Esc and Delete leave modePresetSave, and the echo would
  // otherwise be drawn over the main screen or the removal question.
  if (host->uiMode == modePresetSave) drawPromptEcho(host, host->ui->presetPromptColumn, host->ui->inputLine);
}
