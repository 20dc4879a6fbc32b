/*
 * Scrolls the main screen toward the selected effect, redrawing after each move and checking
 * again; earlier passes centre it, the final pass puts it at the top.
 */
#include "ui/scrollToSelection.h"

#include "app/effectHost.h"
#include "ui/mainScreen.h"

void scrollToSelection(effectHost* host, int passes) {
  for (; passes > 0; passes--) {
    const int top = host->firstVisible;
    int want = top;
    if (host->selectedEffect < top) want = host->selectedEffect;
    else if (host->selectedEffect > host->lastVisible)
      want = passes == 1 ? host->selectedEffect : host->selectedEffect - (host->lastVisible - top) / 2;
    if (want == top) return;
    host->firstVisible = want;
    drawMainScreen(host, nullptr, 0);
  }
}
