// The built-ins that reach sliders and bypass states: set_slider,
// get_slider, set_bypass, get_bypass and sliderchange.
#include <cmath>
#include <cstdint>

#include "effects/effectInstance.h"
#include "vm/builtins.h"

double setBypassRow(effectInstance*, double*, double* b) { return b ? *b : 0; }
double setSliderRow(effectInstance*, double*, double*) { return 0; }

// If a is the variable cell of one of the eight sliders, only that slider's bit is set (slider
// index 2 gives 4; the last match wins). Otherwise a's value is clamped into int range and used as
// the mask, so 5.7 sets bits 0 and 2. The result is ORed in, and the accumulated mask is returned.
double sliderChangeRow(effectInstance* fx, double* a) {
  int mask = -1;
  for (int k = 0; k < 8; ++k)
    if (fx->sliders[k].variable == a) mask = 1 << k;
  if (mask == -1) {
    double x = *a;
    mask = std::isnan(x) || x < -2147483648.0 ? INT32_MIN
         : x > 2147483647.0                   ? INT32_MAX
                                              : static_cast<int>(x);
  }
  fx->changedSliders |= mask;
  return fx->changedSliders;
}
