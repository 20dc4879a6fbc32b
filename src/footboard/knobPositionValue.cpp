#include "footboard/knobPositionValue.h"

#include <cmath>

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
