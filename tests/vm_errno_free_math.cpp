// The math routines generated code calls in place of the C library's
// wrappers give the wrappers' bits on every kind of input: random bit
// patterns over the whole range, every exponent of both signs, and the
// special values, one and two operands alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "vm/errnoFreeMath.h"

namespace {

using f1 = double (*)(double);
using f2 = double (*)(double, double);

uint64_t bitsOf(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
double fromBits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Operands worth their own look: zeros, infinities, NaNs of both signs and
// payloads, subnormals, the edges of exp's range, one and its neighbours.
std::vector<double> specialOperands() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0, -0.0, inf, -inf, std::nan(""), -std::nan(""), fromBits(0x7FF0000000000001ull),
                           fromBits(0xFFF8DEADBEEF0001ull), 1.0, -1.0, std::nextafter(1.0, 2.0),
                           std::nextafter(1.0, 0.0), 4.9e-324, -4.9e-324, 2.2250738585072014e-308,
                           709.782712893384, 709.7827128933841, -745.1332191019411, -745.1332191019412,
                           -708.39641853226408, 0.5, 2.0, -2.0, 3.0, -0.5, 1e300, -1e300, 1e-300};
  return v;
}

// Every exponent of both signs, with a few mantissas each.
std::vector<double> exponentSweep() {
  std::vector<double> v;
  const uint64_t mantissas[] = {0, 1, 0x8000000000000ull, 0xFFFFFFFFFFFFFull, 0x5555555555555ull};
  for (uint64_t sign = 0; sign < 2; sign++)
    for (uint64_t e = 0; e < 2048; e++)
      for (uint64_t m : mantissas) v.push_back(fromBits(sign << 63 | e << 52 | m));
  return v;
}

struct oneOperand {
  const char* name;
  f1 wrapper;
};
struct twoOperands {
  const char* name;
  f2 wrapper;
};

TEST(ErrnoFreeMath, OneOperandRoutinesGiveTheWrappersBits) {
  const oneOperand cases[] = {{"exp", ::exp}, {"log", ::log}};
  std::vector<double> inputs = specialOperands();
  const std::vector<double> sweep = exponentSweep();
  inputs.insert(inputs.end(), sweep.begin(), sweep.end());
  std::mt19937_64 rng(20261214);
  for (int i = 0; i < 1000000; i++) inputs.push_back(fromBits(rng()));
  // Where exp and log do their real work: the whole range of results.
  for (double x = -746; x < 710; x += 0.0137) inputs.push_back(x);
  for (const oneOperand& c : cases) {
    const auto routine = reinterpret_cast<f1>(const_cast<void*>(errnoFreeMath(reinterpret_cast<const void*>(c.wrapper))));
    long differing = 0;
    double first = 0;
    for (double x : inputs)
      if (bitsOf(routine(x)) != bitsOf(c.wrapper(x)) && differing++ == 0) first = x;
    EXPECT_EQ(differing, 0) << c.name << " differs, first at " << first;
  }
}

TEST(ErrnoFreeMath, TwoOperandRoutinesGiveTheWrappersBits) {
  const twoOperands cases[] = {{"pow", ::pow}, {"atan2", ::atan2}};
  const std::vector<double> special = specialOperands();
  std::vector<std::pair<double, double>> inputs;
  for (double a : special)
    for (double b : special) inputs.emplace_back(a, b);
  const std::vector<double> sweep = exponentSweep();
  for (size_t i = 0; i < sweep.size(); i++) {
    inputs.emplace_back(sweep[i], special[i % special.size()]);
    inputs.emplace_back(special[i % special.size()], sweep[i]);
  }
  std::mt19937_64 rng(14122026);
  for (int i = 0; i < 1000000; i++) inputs.emplace_back(fromBits(rng()), fromBits(rng()));
  // pow's usual work: modest bases and exponents.
  std::uniform_real_distribution<double> base(0, 4), power(-40, 40);
  for (int i = 0; i < 200000; i++) inputs.emplace_back(base(rng), power(rng));
  for (const twoOperands& c : cases) {
    const auto routine = reinterpret_cast<f2>(const_cast<void*>(errnoFreeMath(reinterpret_cast<const void*>(c.wrapper))));
    long differing = 0;
    std::pair<double, double> first{};
    for (const auto& [a, b] : inputs)
      if (bitsOf(routine(a, b)) != bitsOf(c.wrapper(a, b)) && differing++ == 0) first = {a, b};
    EXPECT_EQ(differing, 0) << c.name << " differs, first at (" << first.first << ", " << first.second << ")";
  }
}

// On glibc the direct routines are found: without them the generated code
// silently keeps paying for the wrappers. Routines whose wrappers change
// the result of a domain error are never replaced.
TEST(ErrnoFreeMath, WhatIsReplacedAndWhatIsNot) {
#if defined(__GLIBC__) && defined(__x86_64__)
  for (const void* wrapped : {reinterpret_cast<const void*>(static_cast<f1>(::exp)),
                              reinterpret_cast<const void*>(static_cast<f1>(::log)),
                              reinterpret_cast<const void*>(static_cast<f2>(::pow)),
                              reinterpret_cast<const void*>(static_cast<f2>(::atan2))})
    EXPECT_NE(errnoFreeMath(wrapped), wrapped);
#endif
  for (const void* kept : {reinterpret_cast<const void*>(static_cast<f1>(::log10)),
                           reinterpret_cast<const void*>(static_cast<f1>(::asin)),
                           reinterpret_cast<const void*>(static_cast<f1>(::acos)),
                           reinterpret_cast<const void*>(static_cast<f1>(::sin))})
    EXPECT_EQ(errnoFreeMath(kept), kept);
}

}  // namespace
