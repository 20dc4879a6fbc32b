/*
 * Moves the selection down or up, first through the existing sliders of the selected effect, then
 * to the neighbouring effect in the queue, scrolling the main screen after it. A step inside an
 * effect redraws only the slider lines involved. Crossing to another effect selects its first
 * slider going down or its last going up, unless byEffect keeps that effect's own selection, and
 * redraws the whole main screen.
 */
#include "ui/selection.h"

#include <algorithm>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/effectTitleRows.h"
#include "ui/mainScreen.h"
#include "ui/uiState.h"

namespace {

// Within one effect: the next (step 1) or previous (step -1) existing
// slider after the selected one; false at the end.
bool stepWithinEffect(effectHost* host, int step) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx) return false;
  const int from = fx->selectedSlider;
  // A selection of 7 or more has nothing after it and one of 0 or less nothing before it; a
  // selection of -1 going down starts the search at slider 0.
  if (step > 0 ? from > 6 : from <= 0) return false;
  for (int k = step > 0 ? std::max(from + 1, 0) : std::min(from - 1, 7); k >= 0 && k < 8; k += step) {
    if (!sliderExists(*fx, k)) continue;
    fx->selectedSlider = k;
    int mask = 1 << k;
    // The old line is redrawn as well, but only when the old selection names one of the eight
    // lines.
    if (from >= 0 && from < 8) mask |= 1 << from;
    drawSliderLines(host, host->selectedEffect, mask);
    return true;
  }
  return false;
}

void selectSliderIn(effectHost* host, int k) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  // An effect without sliders gives -1 here, which leaves its selection as it was.
  if (fx && k >= 0) fx->selectedSlider = k;
}

}  // namespace

int firstExistingSlider(const effectInstance& fx) {
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) return k;
  return -1;
}

int lastExistingSlider(const effectInstance& fx) {
  for (int k = 7; k >= 0; k--)
    if (sliderExists(fx, k)) return k;
  return -1;
}

void selectNext(effectHost* host, int byEffect) {
  if (!byEffect && stepWithinEffect(host, 1)) return;
  if (host->selectedEffect < queueLength(host) - 1) {
    host->selectedEffect++;
    if (host->selectedEffect > host->ui->lastVisible) host->ui->firstVisible++;
    if (!byEffect) selectSliderIn(host, firstExistingSlider(*queueAt(host, host->selectedEffect)));
    drawMainScreen(host, nullptr, 0);
  }
  // Also reached at the last effect, so a selection lying below the visible effects is still
  // scrolled into view.
  if (host->selectedEffect <= host->ui->lastVisible) return;
  // The new effect does not fit below the others: scroll a line of effects
  // at a time, and at last put it at the top.
  for (int tries = 0; tries < 2 && host->ui->firstVisible < host->selectedEffect; tries++) {
    host->ui->firstVisible++;
    drawMainScreen(host, nullptr, 0);
    if (host->selectedEffect <= host->ui->lastVisible) return;
  }
  host->ui->firstVisible = host->selectedEffect;
  drawMainScreen(host, nullptr, 0);
}

void selectPrevious(effectHost* host, int byEffect) {
  if (!byEffect && stepWithinEffect(host, -1)) return;
  if (host->selectedEffect <= 0) return;
  host->selectedEffect--;
  if (host->selectedEffect < host->ui->firstVisible) host->ui->firstVisible = host->selectedEffect;
  if (!byEffect) selectSliderIn(host, lastExistingSlider(*queueAt(host, host->selectedEffect)));
  drawMainScreen(host, nullptr, 0);
}
