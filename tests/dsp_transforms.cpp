// The transforms on plain arrays, checked against direct O(N^2) sums of
// their defining formulas in long double. The scrambled orders are rebuilt
// here from their recursive definitions, independently of the code.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace {

using cld = std::complex<long double>;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

std::vector<int> ordRef(int n) {
  if (n == 1) return {0};
  if (n == 2) return {0, 1};
  std::vector<int> out, half = ordRef(n / 2), quarter = ordRef(n / 4);
  for (int v : half) out.push_back(2 * v);
  for (int v : quarter) out.push_back(4 * v + 1);
  for (int v : quarter) out.push_back(((4 * v - 1) % n + n) % n);
  return out;
}

std::vector<int> binsRef(int n) {
  if (n == 2) return {0};
  std::vector<int> out;
  for (int v : binsRef(n / 2)) out.push_back(2 * v);
  for (int v : ordRef(n / 4)) out.push_back(4 * v + 1);
  return out;
}

// e^(sign 2 pi i j / n) for j < n, so the sums below index instead of
// calling cos and sin N^2 times.
std::vector<cld> unitCircle(int n, int sign) {
  std::vector<cld> w(n);
  for (int j = 0; j < n; j++) w[j] = cld(std::cos(2 * kPi * j / n), sign * std::sin(2 * kPi * j / n));
  return w;
}

// sum over t of x[t] e^(sign 2 pi i t f / n)
std::vector<cld> dft(const std::vector<cld>& x, int sign) {
  int n = static_cast<int>(x.size());
  std::vector<cld> w = unitCircle(n, sign), out(n);
  for (int f = 0; f < n; f++) {
    cld sum = 0;
    for (int t = 0; t < n; t++) sum += x[t] * w[(static_cast<long long>(t) * f) % n];
    out[f] = sum;
  }
  return out;
}

std::vector<double> randomSlots(int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

// Rounding grows with the length; values are at most N in size.
double tolerance(int n) { return 1e-13 * n; }

int logOf(int n) { return __builtin_ctz(static_cast<unsigned>(n)); }

TEST(DspOrders, MatchTheDocumentedExamples) {
  EXPECT_EQ(ordRef(8), (std::vector<int>{0, 4, 2, 6, 1, 5, 7, 3}));
  EXPECT_EQ(ordRef(16), (std::vector<int>{0, 8, 4, 12, 2, 10, 14, 6, 1, 9, 5, 13, 15, 7, 3, 11}));
  EXPECT_EQ(binsRef(16), (std::vector<int>{0, 4, 2, 10, 1, 9, 5, 13}));
  for (int n = 16; n <= 4096; n *= 2) {
    std::vector<int> ord = ordRef(n);
    for (int p = 0; p < n; p++) ASSERT_EQ(dsp::fftOrder(logOf(n), p), ord[p]) << n << " " << p;
  }
}

class DspSizes : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Lengths, DspSizes, ::testing::Values(16, 64, 1024, 4096));

TEST_P(DspSizes, FftGivesEveryBinInOrd) {
  int n = GetParam();
  std::vector<double> a = randomSlots(2 * n, 1);
  std::vector<cld> x(n);
  for (int j = 0; j < n; j++) x[j] = cld(a[2 * j], a[2 * j + 1]);
  std::vector<cld> want = dft(x, +1);
  std::vector<int> ord = ordRef(n);
  dsp::fftForward(a.data(), logOf(n));
  for (int p = 0; p < n; p++) {
    ASSERT_NEAR(a[2 * p], static_cast<double>(want[ord[p]].real()), tolerance(n)) << "position " << p;
    ASSERT_NEAR(a[2 * p + 1], static_cast<double>(want[ord[p]].imag()), tolerance(n)) << "position " << p;
  }
}

TEST_P(DspSizes, IfftReadsOrdAndSumsWithNegativeExponent) {
  int n = GetParam();
  std::vector<double> a = randomSlots(2 * n, 2);
  std::vector<int> ord = ordRef(n);
  std::vector<cld> spectrum(n);
  for (int p = 0; p < n; p++) spectrum[ord[p]] = cld(a[2 * p], a[2 * p + 1]);
  std::vector<cld> want = dft(spectrum, -1);
  dsp::fftInverse(a.data(), logOf(n));
  for (int t = 0; t < n; t++) {
    ASSERT_NEAR(a[2 * t], static_cast<double>(want[t].real()), tolerance(n)) << t;
    ASSERT_NEAR(a[2 * t + 1], static_cast<double>(want[t].imag()), tolerance(n)) << t;
  }
}

TEST_P(DspSizes, IfftAfterFftScalesByN) {
  int n = GetParam();
  std::vector<double> x = randomSlots(2 * n, 3), a = x;
  dsp::fftForward(a.data(), logOf(n));
  dsp::fftInverse(a.data(), logOf(n));
  for (int j = 0; j < 2 * n; j++) ASSERT_NEAR(a[j], n * x[j], tolerance(n)) << j;
}

TEST_P(DspSizes, RfftGivesDcNyquistAndTheBinsOfG) {
  int n = GetParam();
  std::vector<double> a = randomSlots(n, 4);
  std::vector<cld> x(n);
  for (int m = 0; m < n / 2; m++) {
    x[m] = a[2 * m];
    x[m + n / 2] = a[2 * m + 1];
  }
  std::vector<cld> want = dft(x, +1);
  std::vector<int> bins = binsRef(n);
  dsp::rfftForward(a.data(), logOf(n));
  EXPECT_NEAR(a[0], static_cast<double>(want[0].real()), tolerance(n));
  EXPECT_NEAR(a[1], static_cast<double>(want[n / 2].real()), tolerance(n));
  for (int j = 1; j < n / 2; j++) {
    ASSERT_NEAR(a[2 * j], static_cast<double>(want[bins[j]].real()), tolerance(n)) << "pair " << j;
    ASSERT_NEAR(a[2 * j + 1], static_cast<double>(want[bins[j]].imag()), tolerance(n)) << "pair " << j;
  }
}

TEST_P(DspSizes, IrfftFollowsItsFormula) {
  int n = GetParam();
  std::vector<double> a = randomSlots(n, 5);
  std::vector<int> bins = binsRef(n);
  std::vector<cld> w = unitCircle(n, -1);
  std::vector<long double> want(n);
  for (int t = 0; t < n; t++) {
    long double y = a[0] + (t % 2 ? -1 : 1) * static_cast<long double>(a[1]);
    for (int j = 1; j < n / 2; j++)
      y += (cld(a[2 * j], a[2 * j + 1]) * w[(static_cast<long long>(t) * bins[j]) % n]).real();
    want[t] = y;
  }
  dsp::rfftInverse(a.data(), logOf(n));
  for (int m = 0; m < n / 2; m++) {
    ASSERT_NEAR(a[2 * m], static_cast<double>(want[m]), tolerance(n)) << m;
    ASSERT_NEAR(a[2 * m + 1], static_cast<double>(want[m + n / 2]), tolerance(n)) << m + n / 2;
  }
}

TEST_P(DspSizes, IrfftAfterRfftScalesByHalfNPlusTheDcAndNyquistSurplus) {
  int n = GetParam();
  std::vector<double> x = randomSlots(n, 6), a = x;
  dsp::rfftForward(a.data(), logOf(n));
  double dc = a[0], nyquist = a[1];
  dsp::rfftInverse(a.data(), logOf(n));
  for (int m = 0; m < n / 2; m++) {
    // x[m] sits in slot 2m, x[m + N/2] in slot 2m + 1; m and m + N/2 have the same parity
    double sign = m % 2 ? -1 : 1;
    ASSERT_NEAR(a[2 * m], n / 2 * x[2 * m] + 0.5 * (dc + sign * nyquist), tolerance(n));
    ASSERT_NEAR(a[2 * m + 1], n / 2 * x[2 * m + 1] + 0.5 * (dc + sign * nyquist), tolerance(n));
  }
}

TEST_P(DspSizes, PermutesSwapBitReversedPairsAndUndoThemselves) {
  int n = GetParam(), k = logOf(n);
  std::vector<double> complexData = randomSlots(2 * n, 7), realData = randomSlots(n, 8);
  std::vector<double> c = complexData, r = realData;
  dsp::fftPermute(c.data(), k);
  dsp::rfftPermute(r.data(), k);
  for (int j = 0; j < n; j++) {
    int rev = 0;
    for (int b = 0; b < k; b++) rev |= ((j >> b) & 1) << (k - 1 - b);
    ASSERT_EQ(c[2 * j], complexData[2 * rev]);
    ASSERT_EQ(c[2 * j + 1], complexData[2 * rev + 1]);
    ASSERT_EQ(r[j], realData[rev]);
  }
  dsp::fftPermute(c.data(), k);
  dsp::rfftPermute(r.data(), k);
  EXPECT_EQ(c, complexData);
  EXPECT_EQ(r, realData);
}

TEST(DspFft, PermuteAfterSixteenPointFftGivesTheDocumentedBins) {
  // A single tone at frequency f makes bin f the only non-zero one, so the
  // tone tells which bin landed where.
  const int want[16] = {0, 1, 2, 15, 4, 5, 14, 3, 8, 9, 10, 7, 12, 13, 6, 11};
  for (int p = 0; p < 16; p++) {
    std::vector<double> a(32);
    for (int t = 0; t < 16; t++) {
      // e^(-2 pi i t f / 16) puts all energy into bin f of the + transform
      a[2 * t] = std::cos(2 * M_PI * t * want[p] / 16);
      a[2 * t + 1] = -std::sin(2 * M_PI * t * want[p] / 16);
    }
    dsp::fftForward(a.data(), 4);
    dsp::fftPermute(a.data(), 4);
    for (int q = 0; q < 16; q++) {
      EXPECT_NEAR(a[2 * q], q == p ? 16 : 0, 1e-12) << "tone " << want[p] << " position " << q;
      EXPECT_NEAR(a[2 * q + 1], 0, 1e-12);
    }
  }
}

TEST(DspRfft, UnitImpulseGivesOnesEverywhere) {
  std::vector<double> a(64);
  a[0] = 1;
  dsp::rfftForward(a.data(), 6);
  for (int j = 0; j < 32; j++) {
    EXPECT_DOUBLE_EQ(a[2 * j], 1) << j;
    EXPECT_DOUBLE_EQ(a[2 * j + 1], j == 0 ? 1 : 0) << j;
  }
}

// Above 64 points the kernels run the recursion differently (the 16- and
// 8-point blocks four at a time in vector lanes) from the paths of 16 to
// 64 points, and must still round exactly alike. Data confined to the
// first M points of a longer transform reaches the M-point block at the
// start unchanged (each pass only adds +0 to it), so the first M outputs
// are the M-point transform to the bit. For the inverses the zero parts
// contribute +-0 and the M-point result comes out repeated.
struct confinedCase {
  const char* transform;
  int m, n;
};

std::vector<double> confinedRun(const confinedCase& c, bool whole) {
  std::string t = c.transform;
  int len = whole ? c.m : c.n, slots = t[0] == 'r' || t[1] == 'r' ? len : 2 * len;
  int used = t[0] == 'r' || t[1] == 'r' ? c.m : 2 * c.m;
  std::vector<double> a(slots), x = randomSlots(used, 20 + c.m + c.n);
  if (t == "rfft") {
    // time order: sample s sits in slot 2s below len/2, else 2(s - len/2) + 1
    for (int s = 0; s < c.m; s++) {
      double v = s < c.m / 2 ? x[2 * s] : x[2 * (s - c.m / 2) + 1];
      a[s < len / 2 ? 2 * s : 2 * (s - len / 2) + 1] = v;
    }
  } else {
    std::copy(x.begin(), x.end(), a.begin());
  }
  int k = logOf(len);
  if (t == "fft") dsp::fftForward(a.data(), k);
  if (t == "ifft") dsp::fftInverse(a.data(), k);
  if (t == "rfft") dsp::rfftForward(a.data(), k);
  if (t == "irfft") dsp::rfftInverse(a.data(), k);
  if (t == "irfft") {
    // back to time order, the first M samples
    std::vector<double> y(c.m);
    for (int s = 0; s < c.m; s++) y[s] = s < len / 2 ? a[2 * s] : a[2 * (s - len / 2) + 1];
    return y;
  }
  a.resize(used);
  return a;
}

TEST(DspLongTransforms, RoundLikeTheShortOnesToTheBit) {
  const confinedCase cases[] = {
      {"fft", 16, 128},    {"fft", 32, 1024},  {"fft", 64, 4096},   {"fft", 256, 2048},
      {"ifft", 16, 128},   {"ifft", 32, 1024}, {"ifft", 64, 4096},  {"ifft", 256, 2048},
      {"rfft", 64, 128},   {"rfft", 32, 1024}, {"rfft", 64, 4096},  {"rfft", 512, 2048},
      {"irfft", 64, 128},  {"irfft", 32, 1024}, {"irfft", 64, 4096}, {"irfft", 512, 2048},
  };
  for (const confinedCase& c : cases) {
    std::vector<double> whole = confinedRun(c, true), confined = confinedRun(c, false);
    ASSERT_EQ(whole.size(), confined.size());
    for (size_t j = 0; j < whole.size(); j++) {
      ASSERT_EQ(std::memcmp(&whole[j], &confined[j], sizeof(double)), 0)
          << c.transform << " of " << c.m << " inside " << c.n << ": slot " << j << " " << whole[j] << " vs " << confined[j];
    }
  }
}

// The tests above run the kernel set this machine picked; every other set
// it can run must give the same values: to the bit where it rounds alike
// (fused multiply-adds or not), within rounding where it does not.
TEST(DspKernelSets, AgreeWithTheChosenOne) {
  std::span<const dsp::splitFftKernelSet> sets = dsp::splitFftKernelSets();
  const dsp::splitFftKernelSet& chosen = sets.front();
  using interleaved = void (*)(double*, int);
  auto run = [](const dsp::splitFftKernels& kernels, int kind, std::vector<double> a, int k) {
    interleaved kernel[] = {kernels.forwardInterleaved, kernels.inverseInterleaved, kernels.realForwardInterleaved,
                            kernels.realInverseInterleaved};
    if (kind < 4) {
      kernel[kind](a.data(), k);
    } else {  // the split-array forward transform the MDCT runs
      int n = 1 << k;
      kernels.forward(a.data(), a.data() + n, k);
    }
    return a;
  };
  const char* kinds[] = {"fft", "ifft", "rfft", "irfft", "split fft"};
  for (const dsp::splitFftKernelSet& set : sets.subspan(1)) {
    for (int k = dsp::kMinFftLog; k <= dsp::kMaxLog; k++) {
      for (int kind = 0; kind < 5; kind++) {
        int n = 1 << k, slots = kind == 2 || kind == 3 ? n : 2 * n;
        std::vector<double> x = randomSlots(slots, 40 + 5 * k + kind);
        std::vector<double> want = run(chosen.kernels, kind, x, k), got = run(set.kernels, kind, x, k);
        for (int j = 0; j < slots; j++) {
          if (set.fusedMultiplyAdd == chosen.fusedMultiplyAdd) {
            ASSERT_EQ(std::memcmp(&want[j], &got[j], sizeof(double)), 0)
                << set.name << " " << kinds[kind] << " of " << n << ": slot " << j << " " << got[j] << " vs " << want[j];
          } else {
            ASSERT_NEAR(got[j], want[j], tolerance(n)) << set.name << " " << kinds[kind] << " of " << n << ": slot " << j;
          }
        }
      }
    }
  }
}

// MDCT of N samples: c sum w[t] x[t] cos(2 pi / N (t + 1/2 + N/4)(f + 1/2)),
// the angle being 2 pi (2t + 1 + N/2)(2f + 1) / 4N.
struct mdctKernel {
  int n;
  std::vector<cld> w = unitCircle(4 * n, 1);
  long double operator()(int t, int f) const { return w[(2LL * t + 1 + n / 2) * (2 * f + 1) % (4 * n)].real(); }
};
long double mdctWindow(int n, int t) { return std::sin(kPi * (t + 0.5L) / n); }

class DspMdctSizes : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Lengths, DspMdctSizes, ::testing::Values(32, 64, 128, 1024, 4096));

TEST_P(DspMdctSizes, ForwardFollowsTheFormulaAndKeepsTheUpperHalf) {
  int n = GetParam();
  long double c = n == 32 ? 1 : 4.0L / n;
  mdctKernel kernel{n};
  std::vector<double> x = randomSlots(2 * n, 9), a = x;
  ASSERT_TRUE(dsp::mdctForward(a.data(), logOf(n)));
  std::vector<long double> windowed(n);
  for (int t = 0; t < n; t++) windowed[t] = mdctWindow(n, t) * x[t];
  for (int f = 0; f < n / 2; f++) {
    long double sum = 0;
    for (int t = 0; t < n; t++) sum += windowed[t] * kernel(t, f);
    ASSERT_NEAR(a[f], static_cast<double>(c * sum), tolerance(n)) << f;
  }
  for (int j = n / 2; j < 2 * n; j++) ASSERT_EQ(a[j], x[j]) << j;
}

TEST_P(DspMdctSizes, InverseFollowsTheFormula) {
  int n = GetParam();
  long double c = n == 32 ? 4.0L / n : 1;
  mdctKernel kernel{n};
  std::vector<double> x = randomSlots(2 * n, 10), a = x;
  ASSERT_TRUE(dsp::mdctInverse(a.data(), logOf(n)));
  for (int t = 0; t < n; t++) {
    long double sum = 0;
    for (int f = 0; f < n / 2; f++) sum += x[f] * kernel(t, f);
    ASSERT_NEAR(a[t], static_cast<double>(c * mdctWindow(n, t) * sum), tolerance(n)) << t;
  }
  for (int j = n; j < 2 * n; j++) ASSERT_EQ(a[j], x[j]) << j;
}

TEST_P(DspMdctSizes, OverlapAddReconstructsTheInput) {
  int n = GetParam(), k = logOf(n), hop = n / 2, blocks = 8;
  std::vector<double> signal = randomSlots(hop * (blocks + 1), 11), out(signal.size());
  for (int b = 0; b < blocks; b++) {
    std::vector<double> region(2 * n);
    for (int t = 0; t < n; t++) region[t] = signal[b * hop + t];
    ASSERT_TRUE(dsp::mdctForward(region.data(), k));
    ASSERT_TRUE(dsp::mdctInverse(region.data(), k));
    for (int t = 0; t < n; t++) out[b * hop + t] += region[t];
  }
  // The first and last half blocks lack their partner.
  for (int t = hop; t < blocks * hop; t++) ASSERT_NEAR(out[t], signal[t], 1e-12) << t;
}

// The fallback when a length's fast tables cannot be had: the same sums
// with the 4/N moved to the inverse side, so overlap-add still restores
// the input.
TEST(DspMdct, DirectSumsKeepTheProductOfScales) {
  const int n = 256, k = 8;
  std::vector<double> x = randomSlots(2 * n, 16), fast = x, direct = x;
  ASSERT_TRUE(dsp::mdctForward(fast.data(), k));
  ASSERT_TRUE(dsp::mdctDirect(direct.data(), k, false));
  for (int f = 0; f < n / 2; f++) ASSERT_NEAR(direct[f] * 4.0 / n, fast[f], 1e-13 * n) << f;
  ASSERT_TRUE(dsp::mdctInverse(fast.data(), k));
  ASSERT_TRUE(dsp::mdctDirect(direct.data(), k, true));
  for (int t = 0; t < n; t++) ASSERT_NEAR(direct[t], fast[t], 1e-13 * n) << t;
}

TEST_P(DspSizes, ConvolveComplexGivesNTimesTheCircularConvolution) {
  int n = GetParam(), k = logOf(n);
  std::vector<double> x = randomSlots(2 * n, 12), y = randomSlots(2 * n, 13), a = x, b = y;
  dsp::fftForward(a.data(), k);
  dsp::fftForward(b.data(), k);
  dsp::convolveComplex(a.data(), b.data(), n);
  dsp::fftInverse(a.data(), k);
  if (n > 1024) return;  // the direct convolution below is slow in sanitized runs
  for (int t = 0; t < n; t++) {
    cld sum = 0;
    for (int u = 0; u < n; u++) {
      int v = (t - u + n) % n;
      sum += cld(x[2 * u], x[2 * u + 1]) * cld(y[2 * v], y[2 * v + 1]);
    }
    ASSERT_NEAR(a[2 * t], static_cast<double>(n * sum.real()), tolerance(n) * n) << t;
    ASSERT_NEAR(a[2 * t + 1], static_cast<double>(n * sum.imag()), tolerance(n) * n) << t;
  }
}

TEST_P(DspSizes, ConvolveRealGivesHalfNTimesTheCircularConvolutionPlusSurplus) {
  int n = GetParam(), k = logOf(n);
  std::vector<double> x = randomSlots(n, 14), y = randomSlots(n, 15), a = x, b = y;
  dsp::rfftForward(a.data(), k);
  dsp::rfftForward(b.data(), k);
  double dc = a[0] * b[0], nyquist = a[1] * b[1];
  dsp::convolveReal(a.data(), b.data(), n);
  dsp::rfftInverse(a.data(), k);
  auto sample = [n](const std::vector<double>& s, int t) { return t < n / 2 ? s[2 * t] : s[2 * (t - n / 2) + 1]; };
  if (n > 1024) return;
  for (int t = 0; t < n; t++) {
    long double sum = 0;
    for (int u = 0; u < n; u++) sum += static_cast<long double>(sample(x, u)) * sample(y, (t - u + n) % n);
    double want = static_cast<double>(n / 2 * sum) + 0.5 * (dc + (t % 2 ? -1 : 1) * nyquist);
    ASSERT_NEAR(sample(a, t), want, tolerance(n) * n) << t;
  }
}

}  // namespace
