#include "footboard/applyKnob.h"

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/sliderDef.h"
#include "effects/updateSliders.h"
#include "footboard/knobPositionValue.h"
#include "ui/mainScreen.h"

namespace {

// A file slider's value picks a file: a step moves to the neighbouring
// file, a position scales over the list (the slider change then keeps the
// index within it).
double movedFileSlider(const sliderDef& s, double x, int absolute) {
  if (absolute) return x * static_cast<double>(s.fileList.size());
  return *s.variable + (x > 0 ? 1 : -1);
}

double movedSlider(const sliderDef& s, double x, int absolute) {
  // A slider without a range has nothing for a pedal to span (and no step
  // for a knob either); it is not held to its bounds.
  if (absolute && s.min == s.max) return *s.variable;
  double v = absolute ? knobPositionValue(s.min, s.max, x) : *s.variable + x * s.stepRange;
  if (s.max - s.min > 0.000001) {
    if (v < s.min) v = s.min;
    if (v > s.max) v = s.max;
  }
  return v;
}

}  // namespace

void applyKnob(effectHost* host, int knob, double x, int absolute) {
  if (knob < 1) return;  // knob 0 means "none", never a knob to turn
  const int n = static_cast<int>(host->queue.size());
  for (int i = 0; i < n; i++) {
    effectInstance* fx = host->queue[i];
    int moved = 0;
    for (int k = 0; k < 8; k++) {
      sliderDef& s = fx->sliders[k];
      if (!s.variable || s.knob != knob) continue;
      *s.variable = s.isFileSlider ? movedFileSlider(s, x, absolute) : movedSlider(s, x, absolute);
      moved |= 1 << k;
    }
    if (!moved) continue;
    applySliderChange(fx, moved);
    // Only the main screen shows slider lines; elsewhere this draws nothing.
    drawSliderLines(host, i, moved);
  }
}
