// The spectral functions called from compiled effect code: the classic
// fast convolution written in the effect language, checked against a
// direct circular convolution, and the cell every call returns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/vmTestContext.h"
#include "vm/dsp/dsp.h"
#include "vm/memory.h"

namespace {

// A reference into VM memory, so a test can both seed the cells the effect code reads and read
// back what it wrote.
double& slotOf(vmTestContext& t, int i) { return *memSlot(&vmMemoryOf(t.vm)->mem, i); }

// Writes the same seeded values in [-1, 1) to memory and to the returned vector, which serves as
// the reference copy.
std::vector<double> randomFill(vmTestContext& t, int from, int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(count);
  for (int j = 0; j < count; j++) v[j] = slotOf(t, from + j) = dist(gen);
  return v;
}

// Values are interleaved re/im pairs, so 512 points take 1024 slots; y starts at 4096, clear of x.
// The script never permutes, so convolve_c multiplies the spectra in the order fft leaves them,
// and ifft returns n times the circular convolution.
TEST(DspCompiled, ComplexFastConvolutionGivesNTimesTheCircularConvolution) {
  vmTestContext t;
  const int n = 512;
  std::vector<double> x = randomFill(t, 0, 2 * n, 1), y = randomFill(t, 4096, 2 * n, 2);
  ASSERT_TRUE(t.runOnce("n = 512; fft(0, n); fft(4096, n); convolve_c(0, 4096, n); ifft(0, n)")) << t.error();
  for (int m = 0; m < n; m++) {
    // Summing in long double keeps the reference's own rounding well under the 1e-9 tolerance.
    long double re = 0, im = 0;
    for (int u = 0; u < n; u++) {
      // Adding n keeps the index non-negative: m = 0, u = 1 gives 511.
      int v = (m - u + n) % n;
      re += static_cast<long double>(x[2 * u]) * y[2 * v] - static_cast<long double>(x[2 * u + 1]) * y[2 * v + 1];
      im += static_cast<long double>(x[2 * u]) * y[2 * v + 1] + static_cast<long double>(x[2 * u + 1]) * y[2 * v];
    }
    ASSERT_NEAR(slotOf(t, 2 * m), static_cast<double>(n * re), 1e-9) << m;
    ASSERT_NEAR(slotOf(t, 2 * m + 1), static_cast<double>(n * im), 1e-9) << m;
  }
}

TEST(DspCompiled, RealFastConvolutionOfAPulseShiftsTheSignal) {
  // y is a unit pulse at sample 3, so the circular convolution is x moved
  // three samples later; X[0] Y[0] and X[N/2] Y[N/2] add the surplus.
  vmTestContext t;
  constexpr int n = 64;
  std::vector<double> x = randomFill(t, 0, n, 3);
  for (int j = 0; j < n; j++) slotOf(t, 1000 + j) = 0;
  slotOf(t, 1000 + 2 * 3) = 1;  // x[3] lives in slot 6
  // Real data is stored with sample m below n/2 in slot 2m and the rest in the odd slots: for n =
  // 64, sample 40 is in slot 17.
  auto sample = [](const std::vector<double>& s, int m) { return m < n / 2 ? s[2 * m] : s[2 * (m - n / 2) + 1]; };
  // These are X[0] and X[N/2] of x: the plain sum and the alternating sum.
  double dc = 0, nyquist = 0;
  for (int m = 0; m < n; m++) {
    dc += sample(x, m);
    nyquist += (m % 2 ? -1 : 1) * sample(x, m);
  }
  // Y[0] = 1 and Y[N/2] = (-1)^3 for the pulse.
  dc *= 1;
  nyquist *= -1;
  ASSERT_TRUE(t.runOnce("rfft(0, 64); rfft(1000, 64); convolve_r(0, 1000, 64); irfft(0, 64)")) << t.error();
  std::vector<double> got(n);
  for (int j = 0; j < n; j++) got[j] = slotOf(t, j);
  for (int m = 0; m < n; m++) {
    // Sample m takes x three samples earlier, wrapping around: m = 0 reads sample 61.
    double want = n / 2 * sample(x, (m - 3 + n) % n) + 0.5 * (dc + (m % 2 ? -1 : 1) * nyquist);
    ASSERT_NEAR(sample(got, m), want, 1e-11) << m;
  }
}

// The same plain-array functions run on a copy, so equality is exact. mdct(200, 128) covers slots
// 200 to 455, which is why 456 slots are filled; the paired fft_permute calls restore slots 0 to
// 31, and rfft_permute(100, 32) matches rfftPermute with log 5.
TEST(DspCompiled, MdctPairAndPermutesRunOnEffectMemory) {
  vmTestContext t;
  std::vector<double> data = randomFill(t, 0, 456, 4), want = data;
  dsp::rfftPermute(want.data() + 100, 5);
  dsp::mdctForward(want.data() + 200, 7);
  dsp::mdctInverse(want.data() + 200, 7);
  ASSERT_TRUE(t.runOnce("mdct(200, 128); imdct(200, 128); fft_permute(0, 16); fft_permute(0, 16);"
                        "rfft_permute(100, 32)"))
      << t.error();
  for (int j = 0; j < 456; j++) ASSERT_EQ(slotOf(t, j), want[j]) << j;
}

// The call's value is the cell of its first operand, here the variable i, so "+= 1" raises i by
// one; this holds even for sizes the row refuses (4, -1) and for the negative index.
TEST(DspCompiled, EveryCallReturnsItsFirstOperandsCell) {
  const char* calls[] = {"fft(i, 32)", "ifft(i, 32)", "fft_permute(i, 32)", "rfft(i, 32)",
                         "irfft(i, 32)", "rfft_permute(i, 32)", "mdct(i, 64)", "imdct(i, 64)",
                         "convolve_c(i, 5000, 16)", "convolve_r(i, 5000, 16)", "fft(i, 4)", "mdct(i, -1)"};
  for (const char* call : calls) {
    for (double start : {1000.0, -100.0}) {
      vmTestContext t;
      std::string code = "i = " + std::to_string(start) + "; " + call + " += 1; y = i";
      ASSERT_TRUE(t.runOnce(code.c_str())) << code << ": " << t.error();
      EXPECT_EQ(t.var("y"), start + 1) << code;
    }
  }
}

}  // namespace
