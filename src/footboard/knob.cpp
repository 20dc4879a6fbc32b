// Knobs turning sliders: the position scale of pedals and controllers,
// and the move applied to every slider on a knob.
#include "footboard/knob.h"

#include <cmath>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/sliderDef.h"
#include "effects/updateSliders.h"
#include "ui/mainScreen.h"

namespace {

constexpr int kMaxExponent = 308;  // the largest finite power of ten

// 10^e for e >= 0 in one operation: exact up to 10^22 and correctly rounded
// beyond. Repeated multiplication by 0.1 would drift (0.1 x 0.1 is
// 0.010000000000000002) and a range of 100 would then step by 1.
double powerOfTen(int e) { return std::pow(10.0, e); }

// The decimal exponent of the step: steps of 10^-e give the range between
// 100 and 10000 of them (range 1: e = 3; 0.5: 4; 100: 1; 20000: -2).
// false for a range too small to step through.
bool stepExponent(double range, int& e) {
  if (range == 1) {
    e = 3;
    return true;
  }
  for (int k = 1; k <= kMaxExponent; k++) {
    if (range < 1 ? range * powerOfTen(k) >= 1 : range / powerOfTen(k) <= 1) {
      e = range < 1 ? 3 + k : 3 - k;
      return e <= kMaxExponent;
    }
  }
  return false;
}

}  // namespace

double knobPositionValue(double min, double max, double x) {
  if (x >= 1) return max;
  if (!(x > 0)) return min;
  const double range = max - min;
  const double size = std::fabs(range);
  int e = 0;
  if (!std::isfinite(size) || !(size > 0) || !stepExponent(size, e)) return min;
  // Whole steps only; a position that lands a rounding error short of a
  // step still reaches it (64/127 of a 0..127 range is 64, not 63.9).
  const double steps = e >= 0 ? x * size * powerOfTen(e) : x * size / powerOfTen(-e);
  const double n = std::trunc(steps + 1e-9);
  const double offset = e >= 0 ? n / powerOfTen(e) : n * powerOfTen(-e);
  return range < 0 ? min - offset : min + offset;
}

namespace {

// A file slider's value picks a file: a step moves to the neighbouring
// file, a position scales over the list (the slider change then keeps the
// index within it).
double movedFileSlider(const sliderDef& s, double x, knobMove move) {
  if (move == knobMove::position) return x * static_cast<double>(s.fileList.size());
  return *s.variable + (x > 0 ? 1 : -1);
}

double movedSlider(const sliderDef& s, double x, knobMove move) {
  // A slider without a range has nothing for a pedal to span (and no step
  // for a knob either); it is not held to its bounds.
  if (move == knobMove::position && s.min == s.max) return *s.variable;
  double v = move == knobMove::position ? knobPositionValue(s.min, s.max, x) : *s.variable + x * s.stepRange;
  if (s.max - s.min > 0.000001) {
    if (v < s.min) v = s.min;
    if (v > s.max) v = s.max;
  }
  return v;
}

}  // namespace

void applyKnob(effectHost* host, int knob, double x, knobMove move) {
  if (knob < 1) return;  // knob 0 means "none", never a knob to turn
  const int n = static_cast<int>(host->queue.size());
  for (int i = 0; i < n; i++) {
    effectInstance* fx = host->queue[i];
    int moved = 0;
    for (int k = 0; k < 8; k++) {
      sliderDef& s = fx->sliders[k];
      if (!s.variable || s.knob != knob) continue;
      *s.variable = s.isFileSlider ? movedFileSlider(s, x, move) : movedSlider(s, x, move);
      moved |= 1 << k;
    }
    if (!moved) continue;
    applySliderChange(fx, moved);
    // Only the main screen shows slider lines; elsewhere this draws nothing.
    drawSliderLines(host, i, moved);
  }
}
