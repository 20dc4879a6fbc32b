// Where the leaves of a long transform lie. The split-radix recursion of
// a complex block above 16 points ends in blocks of 16 and of 8 points
// (a block of n splits into n/2, n/4 and n/4), the leaves; the kernels run
// them four at a time, one per vector lane, so they need the offsets of
// all of them up front. The plans are built at compile time.
#pragma once

namespace dsp {

struct fftLeafPlan {
  // The longest transform has the most: 171 leaves of 16 points and 170
  // of 8. A plan that did not fit would stop the compiler.
  static constexpr int kMaxLeaves = 176;
  int at16[kMaxLeaves] = {};
  int at8[kMaxLeaves] = {};
  int count16 = 0, count8 = 0;

  // The leaves of a complex block of n >= 8 points at `offset`, in the
  // order the recursion meets them.
  constexpr void addComplex(int n, int offset) {
    if (n == 16) {
      at16[count16++] = offset;
    } else if (n == 8) {
      at8[count8++] = offset;
    } else {
      addComplex(n / 2, offset);
      addComplex(n / 4, offset + n / 2);
      addComplex(n / 4, offset + 3 * n / 4);
    }
  }
};

// Plans for the transforms the kernels run in two sweeps: 128 to 4096
// points.
constexpr int kShortestPlanned = 7;
constexpr int kLongestPlanned = 12;

// A complex transform of 2^k points.
constexpr fftLeafPlan complexLeafPlan(int k) {
  fftLeafPlan plan;
  plan.addComplex(1 << k, 0);
  return plan;
}

// A real transform of 2^k samples: a real block of n samples splits into
// a real one of n/2 and a complex one of n/4 points after it, down to the
// real block of 64, which the kernels run whole.
constexpr fftLeafPlan realLeafPlan(int k) {
  fftLeafPlan plan;
  for (int n = 1 << k; n > 64; n /= 2) plan.addComplex(n / 4, n / 4);
  return plan;
}

inline constexpr fftLeafPlan kComplexLeafPlans[] = {complexLeafPlan(7),  complexLeafPlan(8),  complexLeafPlan(9),
                                                    complexLeafPlan(10), complexLeafPlan(11), complexLeafPlan(12)};
inline constexpr fftLeafPlan kRealLeafPlans[] = {realLeafPlan(7),  realLeafPlan(8),  realLeafPlan(9),
                                                 realLeafPlan(10), realLeafPlan(11), realLeafPlan(12)};

}  // namespace dsp
