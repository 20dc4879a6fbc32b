/*
 * Steps the selected slider of the selected effect and passes the change on through
 * applySliderChange, whose mask holds only that slider's bit.
 */
#include "ui/nudgeSlider.h"

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "ui/effectTitleRows.h"

int nudgeSlider(effectHost* host, double delta) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx) return 0;
  const int k = fx->selectedSlider;
  if (!sliderExists(*fx, k) || !fx->sliders[k].variable) return 0;
  sliderDef& s = fx->sliders[k];
  double& value = *s.variable;
  if (s.isFileSlider) {
    // A file slider moves one file per key, whatever the size of delta; a delta of 0 moves back
    // one.
    value += delta > 0 ? 1 : -1;
  } else {
    value += delta * s.stepRange;
    // A range narrower than 0.000001 counts as none, so the value is not clamped.
    if (s.max - s.min > 0.000001) {
      if (value < s.min) value = s.min;
      if (value > s.max) value = s.max;
    }
  }
  applySliderChange(fx, 1 << k);
  return 1;
}
