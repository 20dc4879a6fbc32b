// The built-ins that reach sliders and bypass states: set_slider,
// get_slider, set_bypass, get_bypass and sliderchange. Effects are named by
// their position in the queue counted from 1; 2.3 names slider 3 of the
// second effect.
#include <cmath>
#include <cstdint>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "vm/builtins.h"
#include "vm/toInt32.h"

namespace {

effectInstance* queuedEffect(const effectInstance* fx, double x) {
  int e = toInt32(x + 0.0001);
  if (!fx->host || e < 1) return nullptr;
  return queueAt(fx->host, e - 1);
}

}  // namespace

double setBypassBuiltin(effectInstance* fx, double* a, double* b) {
  effectInstance* target = queuedEffect(fx, *a);
  if (!b) return target ? target->bypassed : 0;
  if (target) {
    target->bypassed = *b > 0.0001 ? 1 : 0;
    fx->host->redrawPending = 1;
  }
  return *b;
}

double setSliderBuiltin(effectInstance* fx, double* a, double* b) {
  effectInstance* target = queuedEffect(fx, *a);
  int k = toInt32(*a * 10 + 0.000001) % 10;
  if (!target || k < 1 || k > 8) return 0;
  sliderDef& slider = target->sliders[k - 1];
  if (!b) return slider.variable ? *slider.variable : 0;
  if (!slider.variable || slider.description.empty()) return 0;
  *slider.variable = *b;
  // The main screen redraws the slider; the target runs its slider change
  // before its next block.
  target->changedSliders |= 1 << (k - 1);
  target->pendingRuns |= pendingSliderBit(k - 1);
  return *b;
}

double sliderChangeBuiltin(effectInstance* fx, double* a) {
  int mask = 0;
  bool isSliderCell = false;
  for (int k = 0; k < 8 && !isSliderCell; ++k)
    if (fx->sliders[k].variable == a) {
      mask = 1 << k;
      isSliderCell = true;
    }
  if (!isSliderCell) mask = toInt32(*a);
  fx->changedSliders |= mask;
  return fx->changedSliders;
}
