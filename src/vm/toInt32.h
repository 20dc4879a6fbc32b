// The one conversion from the language's doubles to integers: truncation
// toward zero, saturating at both ends, with NaN giving the minimum. Every
// integer rule of the language and its built-ins goes through here, so the
// native back end must reproduce exactly this.
#pragma once

#include <cstdint>

inline int32_t toInt32(double x) {
  if (x >= 2147483648.0) return INT32_MAX;
  if (x > -2147483649.0) return static_cast<int32_t>(x);
  return INT32_MIN;  // below the range, and NaN (every comparison fails)
}
