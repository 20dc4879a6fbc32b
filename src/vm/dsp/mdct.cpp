// Windowed MDCT and its inverse. Each length gets a setup on first use that
// is kept for the rest of the run, so after that no call allocates.
//
// For N >= 64 the N-sample block is windowed and folded into M = N/2
// values whose DCT-IV is the MDCT; the DCT-IV runs as an M/2-point complex
// FFT between two rotations. The inverse is the same DCT-IV followed by
// the unfolding and the window. N = 32 sums the formula directly, with the
// 4/N scale on the inverse side instead of the forward side.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace dsp {

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr int kMaxM = (1 << kMaxLog) / 2;

struct mdctSetup {
  int n = 0;
  std::vector<double> window;  // w[j], j < N/2; w[N-1-j] = w[j]
  bool fast = false;
  // Fast path: pre-rotation per FFT input, post-rotation and target bin per
  // FFT output position (the FFT leaves bin ord(M/2)[p] at position p).
  std::vector<double> preC, preS, postC, postS;
  std::vector<int> postBin;
  // Direct path: cos(2 pi j / 4N) for j < 4N.
  std::vector<double> cosine;
  double forwardScale = 1, inverseScale = 1;
};

// Setups by log2 length: the ones the rows use, and direct-sum ones that
// mdctDirect builds for lengths that normally take the fast path.
std::unique_ptr<mdctSetup> setups[kMaxLog + 1], directSetups[kMaxLog + 1];

void buildFastTables(mdctSetup& s, int k) {
  int m = s.n / 2, half = m / 2;
  s.preC.resize(half); s.preS.resize(half);
  s.postC.resize(half); s.postS.resize(half);
  s.postBin.resize(half);
  for (int j = 0; j < half; j++) {
    long double a = kPi * (4 * j + 1) / (4.0L * m);
    s.preC[j] = static_cast<double>(std::cos(a));
    s.preS[j] = static_cast<double>(std::sin(a));
    int bin = fftOrder(k - 2, j);
    long double b = kPi * bin / m;
    s.postC[j] = static_cast<double>(std::cos(b));
    s.postS[j] = static_cast<double>(std::sin(b));
    s.postBin[j] = bin;
  }
  s.fast = true;
}

void buildDirectTable(mdctSetup& s) {
  s.cosine.resize(4 * s.n);
  for (int j = 0; j < 4 * s.n; j++) s.cosine[j] = static_cast<double>(std::cos(2.0L * kPi * j / (4.0L * s.n)));
}

// The setup for 2^k points, built on first use; nullptr if that failed.
mdctSetup* mdctSetupFor(int k, bool allowFast = true) {
  std::unique_ptr<mdctSetup>& slot = allowFast || k < 6 ? setups[k] : directSetups[k];
  if (slot) return slot.get();
  try {
    auto s = std::make_unique<mdctSetup>();
    s->n = 1 << k;
    s->window.resize(s->n / 2);
    for (int j = 0; j < s->n / 2; j++) s->window[j] = static_cast<double>(std::sin(kPi * (j + 0.5L) / s->n));
    if (k >= 6 && allowFast) {
      try {
        buildFastTables(*s, k);
        s->forwardScale = 4.0 / s->n;
      } catch (const std::bad_alloc&) {
        s->fast = false;
      }
    }
    if (!s->fast) {
      s->inverseScale = 4.0 / s->n;
      try {
        buildDirectTable(*s);
      } catch (const std::bad_alloc&) {
        s->cosine.clear();  // sums with std::cos instead
      }
    }
    slot = std::move(s);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return slot.get();
}

double windowAt(const mdctSetup& s, int j) { return j < s.n / 2 ? s.window[j] : s.window[s.n - 1 - j]; }

// cos(2 pi / N (j + 1/2 + N/4)(b + 1/2)), the kernel of both directions.
double kernel(const mdctSetup& s, int j, int b) {
  long long idx = static_cast<long long>(2 * j + 1 + s.n / 2) * (2 * b + 1) % (4 * s.n);
  if (!s.cosine.empty()) return s.cosine[idx];
  return static_cast<double>(std::cos(2.0L * kPi * idx / (4.0L * s.n)));
}

// DCT-IV of M = N/2 values, unscaled: out[b] = sum u[j] cos(pi/M (j+1/2)(b+1/2)).
// Pairs u[2j] and u[M-1-2j] make one complex input; bins 2p and M-1-2p
// come out of FFT bin p.
void dctFour(const mdctSetup& s, const double* u, double* out, double scale) {
  int m = s.n / 2, half = m / 2;
  alignas(64) double re[kMaxM / 2], im[kMaxM / 2];
  for (int j = 0; j < half; j++) {
    double a = u[2 * j], b = -u[m - 1 - 2 * j];
    re[j] = a * s.preC[j] - b * s.preS[j];
    im[j] = a * s.preS[j] + b * s.preC[j];
  }
  splitFft().forward(re, im, __builtin_ctz(static_cast<unsigned>(half)));
  for (int p = 0; p < half; p++) {
    int bin = s.postBin[p];
    out[2 * bin] = (re[p] * s.postC[p] - im[p] * s.postS[p]) * scale;
    out[m - 1 - 2 * bin] = (re[p] * s.postS[p] + im[p] * s.postC[p]) * scale;
  }
}

void forwardFast(const mdctSetup& s, double* a) {
  int n = s.n, m = n / 2;
  alignas(64) double u[kMaxM];
  // Fold the windowed block: the kernel's symmetries map sample j to DCT-IV
  // input j + M/2 (mod 2M), with a sign flip where it wraps.
  for (int j = 0; j < m / 2; j++)
    u[j] = -windowAt(s, 3 * m / 2 - 1 - j) * a[3 * m / 2 - 1 - j] - windowAt(s, 3 * m / 2 + j) * a[3 * m / 2 + j];
  for (int j = m / 2; j < m; j++)
    u[j] = windowAt(s, j - m / 2) * a[j - m / 2] - windowAt(s, 3 * m / 2 - 1 - j) * a[3 * m / 2 - 1 - j];
  dctFour(s, u, a, s.forwardScale);
}

void inverseFast(const mdctSetup& s, double* a) {
  int n = s.n, m = n / 2;
  alignas(64) double u[kMaxM];
  dctFour(s, a, u, 1.0);
  for (int j = 0; j < n; j++) {
    int t = j + m / 2;
    double v = t < m ? u[t] : t < 2 * m ? -u[2 * m - 1 - t] : -u[t - 2 * m];
    a[j] = v * windowAt(s, j) * s.inverseScale;
  }
}

void forwardDirect(const mdctSetup& s, double* a) {
  int n = s.n;
  double x[1 << kMaxLog];
  for (int j = 0; j < n; j++) x[j] = windowAt(s, j) * a[j];
  for (int b = 0; b < n / 2; b++) {
    double sum = 0;
    for (int j = 0; j < n; j++) sum += x[j] * kernel(s, j, b);
    a[b] = sum * s.forwardScale;
  }
}

void inverseDirect(const mdctSetup& s, double* a) {
  int n = s.n;
  double x[kMaxM];
  for (int b = 0; b < n / 2; b++) x[b] = a[b];
  for (int j = 0; j < n; j++) {
    double sum = 0;
    for (int b = 0; b < n / 2; b++) sum += x[b] * kernel(s, j, b);
    a[j] = sum * windowAt(s, j) * s.inverseScale;
  }
}

}  // namespace

bool mdctForward(double* a, int k) {
  mdctSetup* s = mdctSetupFor(k);
  if (!s) return false;
  if (s->fast) forwardFast(*s, a);
  else forwardDirect(*s, a);
  return true;
}

bool mdctDirect(double* a, int k, bool inverse) {
  mdctSetup* s = mdctSetupFor(k, false);
  if (!s) return false;
  if (inverse) inverseDirect(*s, a);
  else forwardDirect(*s, a);
  return true;
}

bool mdctInverse(double* a, int k) {
  mdctSetup* s = mdctSetupFor(k);
  if (!s) return false;
  if (s->fast) inverseFast(*s, a);
  else inverseDirect(*s, a);
  return true;
}

}  // namespace dsp
