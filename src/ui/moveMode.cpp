/*
 * Moves the selected effect through the queue. startMove enters modeMove only when there are two
 * effects or more. Each step swaps the effect one place through queueMoveUp or queueMoveDown and
 * moves selectedEffect along with it, and firstVisible is changed so the effect stays on screen.
 * Enter, Ctrl+L, Esc or M end the move.
 */
#include "ui/moveMode.h"

#include <cstdio>

#include "effects/effectHost.h"
#include "effects/effectQueue.h"
#include "effects/uiMode.h"
#include "ui/mainScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

bool moveDown(effectHost* host) {
  // selectedEffect follows only after a swap that worked; false at either end of the queue is what
  // stops the Home and End loops.
  if (!queueMoveDown(host, host->selectedEffect)) return false;
  host->selectedEffect++;
  return true;
}

bool moveUp(effectHost* host) {
  if (!queueMoveUp(host, host->selectedEffect)) return false;
  host->selectedEffect--;
  // Scrolls up as soon as the effect rises above the first visible row.
  if (host->selectedEffect < host->ui->firstVisible) host->ui->firstVisible = host->selectedEffect;
  return true;
}

void finishMove(effectHost* host) {
  host->statusText[0] = 0;
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
}

}  // namespace

void startMove(effectHost* host) {
  host->statusText[0] = 0;
  const int n = queueLength(host);
  // With 0 or 1 effects the mode does not change; the status line says why instead.
  if (n < 2) {
    std::snprintf(host->statusText, sizeof host->statusText, "%s",
                  n == 1 ? "Can't move with only one effect" : "No effects to move!");
    drawMainScreen(host, nullptr, 0);
    return;
  }
  host->uiMode = modeMove;
  drawMainScreen(host, kMovePrompt, 0);
}

void handleMoveKey(effectHost* host, int key) {
  // Here Ctrl+L ends the move rather than redrawing the screen.
  if (isEnterKey(key) || key == ctrlKey('L') || key == keyEsc || key == 'M' || key == 'm') {
    finishMove(host);
    return;
  }
  switch (key) {
    case keyDown:
    case keyPageDown:
      // Page keys move one place, just like the arrows; the list scrolls one row each time the
      // effect passes the last visible row.
      if (moveDown(host) && host->selectedEffect > host->ui->lastVisible) host->ui->firstVisible++;
      break;
    case keyUp:
    case keyPageUp:
      moveUp(host);
      break;
    case keyHome:
      while (moveUp(host)) {
      }
      break;
    case keyEnd: {
      // Measured against the screen as it was before the first step.
      const int lastVisible = host->ui->lastVisible;
      while (moveDown(host))
        if (host->selectedEffect > lastVisible) host->ui->firstVisible++;
      break;
    }
    default:
      // Any other key leaves the screen as it is, without drawing.
      return;
  }
  drawMainScreen(host, kMovePrompt, 0);
}
