/*
 * Handles keys while the add-effect browser is open. Enter either descends into a typed directory
 * or parses the text as an add request and inserts the loaded effect into the queue. Other keys
 * ask to remove a file, relist, start a create request, cancel, move the grid cursor or edit the
 * input line. Adding and Esc both set uiMode back to modeMain and redraw the main screen. Removal
 * only switches to modeRemoveEffectFile after drawing its question.
 */
#include "ui/addEffectKeys.h"

#include <cstring>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "ui/addRequest.h"
#include "ui/browseList.h"
#include "ui/effectBrowser.h"
#include "ui/lockWords.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiMode.h"

namespace {

bool endsWithSlash(const char* line) {
  const size_t n = std::strlen(line);
  return n > 0 && line[n - 1] == '/';
}

void navigate(effectHost* host) {
  host->effectBrowsePath = navigateBrowsePath(host->effectBrowsePath, host->inputLine);
  // The cursor returns to the first entry of the directory just entered.
  host->effectBrowseStamp = 0;
  host->effectBrowseCursor = 0;
  browseEffects(host, 0);
}

void addTypedEffect(effectHost* host) {
  const addRequest req = parseAddRequest(host->inputLine);
  const int length = queueLength(host);
  // The position comes from the typed request, otherwise the selected effect, and is clamped to 0
  // through the queue length. Example: "chorus:99" on a three-effect queue inserts at index 3, the
  // end.
  int position = req.position >= 0 ? req.position : host->selectedEffect;
  if (position < 0) position = 0;
  if (position > length) position = length;
  if (req.create) host->effectBrowseStamp = 0;

  effectInstance* fx = nullptr;
  // An empty name, as from ":b" alone, loads nothing.
  if (!req.name.empty()) fx = loadEffect(host, host->effectBrowsePath + req.name, nullptr, req.create, nullptr);
  if (fx) {
    queueInsert(host, position, fx);
    if (req.bypass) fx->bypassed = 1;
    host->selectedEffect = position;
  } else if (!req.create) {
    applyLockWord(host, req.name.c_str());
  }
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
  scrollToSelection(host, 3);
}

// Ctrl+D and Delete ask before removing the named file; a create request
// or a directory names nothing to remove.
void askRemove(effectHost* host) {
  const char* line = host->inputLine;
  if (!line[0] || line[0] == '+' || endsWithSlash(line)) return;
  drawPromptRow(host, "Remove effect (y/N)? ");
  host->uiMode = modeRemoveEffectFile;
}

void echo(effectHost* host) { echoBrowseInput(host, host->promptColumn); }

}  // namespace

void openAddEffect(effectHost* host) {
  host->uiMode = modeAddEffect;
  host->inputLine[0] = 0;
  host->statusText[0] = 0;
  browseEffects(host, 0);
}

void handleAddEffectKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    // Directory entries copied from the list end in "/", so picking a directory and pressing Enter
    // navigates rather than adds.
    if (endsWithSlash(host->inputLine)) navigate(host);
    else addTypedEffect(host);
    return;
  }
  switch (key) {
    case ctrlKey('D'):
    case keyDelete:
      askRemove(host);
      return;
    case ctrlKey('L'):
      browseEffects(host, 0);
      host->screen->repaint();
      return;
    case ctrlKey('N'):
    case '+':
    case keyInsert:
      std::strcpy(host->inputLine, "+");
      // Clearing inputPrefilled makes the next typed characters append after "+" instead of
      // replacing it.
      host->inputPrefilled = 0;
      echo(host);
      return;
    case keyEsc:
      std::snprintf(host->statusText, sizeof host->statusText, "Add canceled with ESC");
      host->uiMode = modeMain;
      drawMainScreen(host, nullptr, 0);
      return;
    default:
      break;
  }
  terminalScreen& s = *host->screen;
  if (moveBrowseCursor(key, host->effectBrowseCursor, static_cast<int>(host->effectBrowseList.size()), s.cols(),
                       s.lines())) {
    browseEffects(host, 1);
    return;
  }
  // colonExtends is true here, so ":" typed after a prefilled name appends an option such as ":b"
  // instead of erasing the name.
  if (typeIntoBrowser(host, key, &host->inputPrefilled, true)) echo(host);
}
