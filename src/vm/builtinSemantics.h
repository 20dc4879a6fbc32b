// What every operator and fixed row of the language computes, in one place.
// Both back ends call these (or, for the plain IEEE operations, emit the same
// single instruction), so a result never depends on the back end.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "vm/toInt32.h"

// Below this magnitude a value is false. NaN is true: it fails the test.
constexpr double kTruthThreshold = 0.00001;
inline bool isTrue(double x) { return !(std::fabs(x) < kTruthThreshold); }

// The most runs of a loop or while body, whatever the count says.
constexpr int32_t kMaxLoopRuns = 1048576;

// Built-in operators of the grammar.
inline double opMul(double a, double b) { return a * b; }
inline double opDiv(double a, double b) { return a / b; }
inline double opAdd(double a, double b) { return a + b; }
inline double opSub(double a, double b) { return a - b; }
inline double opBitAnd(double a, double b) { return static_cast<double>(toInt32(a) & toInt32(b)); }
inline double opBitOr(double a, double b) { return static_cast<double>(toInt32(a) | toInt32(b)); }

// Results of the two logical rows once their right side ran. `_and` keeps a
// NaN (the very value), `_or` treats it as true.
inline double andResult(double b) { return b != b ? b : (isTrue(b) ? 1.0 : 0.0); }
inline double orResult(double b) { return isTrue(b) ? 1.0 : 0.0; }

// Fixed rows 5 to 42, by name.
inline double rowNot(double a) { return isTrue(a) ? 0.0 : 1.0; }
inline double rowEqual(double a, double b) { return std::fabs(b - a) < kTruthThreshold ? 1.0 : 0.0; }
inline double rowNotEqual(double a, double b) { return std::fabs(b - a) < kTruthThreshold ? 0.0 : 1.0; }
inline double rowBelow(double a, double b) { return a < b ? 1.0 : 0.0; }
inline double rowAbove(double a, double b) { return a > b ? 1.0 : 0.0; }
inline double rowBelowEq(double a, double b) { return a <= b ? 1.0 : 0.0; }
inline double rowAboveEq(double a, double b) { return a >= b ? 1.0 : 0.0; }

// Magnitudes first, then a truncated remainder; a zero divisor gives the
// dividend. |x| never yields -1, so INT32_MIN % divisor cannot overflow.
inline double rowMod(double a, double b) {
  const int32_t x = toInt32(std::fabs(a));
  const int32_t y = toInt32(std::fabs(b));
  return static_cast<double>(y == 0 ? x : x % y);
}

double rowSin(double a);
double rowCos(double a);
double rowTan(double a);
double rowAsin(double a);
double rowAcos(double a);
double rowAtan(double a);
double rowAtan2(double a, double b);
inline double rowSqr(double a) { return a * a; }
double rowSqrt(double a);
double rowPow(double a, double b);
double rowExp(double a);
double rowLog(double a);
double rowLog10(double a);
inline double rowAbs(double a) { return std::fabs(a); }
// With a NaN on either side the comparison fails and the first operand wins.
inline double rowMin(double a, double b) { return a > b ? b : a; }
inline double rowMax(double a, double b) { return a < b ? b : a; }
// Zero of either sign comes back as it is; NaN counts as positive.
inline double rowSign(double a) { return a < 0 ? -1.0 : (a == 0 ? a : 1.0); }
double rowRand(double a);
double rowFloor(double a);
double rowCeil(double a);
// Exact: the allowed error of 1/32 buys nothing on today's CPUs.
inline double rowInvsqrt(double a) { return 1.0 / std::sqrt(a); }
