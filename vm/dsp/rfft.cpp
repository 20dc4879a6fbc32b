// Real FFT. The time layout (x[m] and x[m + N/2] side by side) is exactly
// the split form of N/2 positions, so the kernels take it as it stands
// once the slots are unpacked.
#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace dsp {

namespace {

constexpr int kMaxPositions = (1 << kMaxLog) / 2;

void unpack(const double* a, double* re, double* im, int n) {
  for (int j = 0; j < n; j++) {
    re[j] = a[2 * j];
    im[j] = a[2 * j + 1];
  }
}

void pack(double* a, const double* re, const double* im, int n) {
  for (int j = 0; j < n; j++) {
    a[2 * j] = re[j];
    a[2 * j + 1] = im[j];
  }
}

}  // namespace

void rfftForward(double* a, int k) {
  alignas(64) double re[kMaxPositions], im[kMaxPositions];
  int n = 1 << (k - 1);
  unpack(a, re, im, n);
  splitFft().realForward(re, im, k);
  pack(a, re, im, n);
}

void rfftInverse(double* a, int k) {
  alignas(64) double re[kMaxPositions], im[kMaxPositions];
  int n = 1 << (k - 1);
  unpack(a, re, im, n);
  splitFft().realInverse(re, im, k);
  pack(a, re, im, n);
}

void rfftPermute(double* a, int k) {
  int n = 1 << k;
  for (int j = 1; j < n - 1; j++) {
    int r = bitReverse(k, j);
    if (r > j) {
      double t = a[j];
      a[j] = a[r];
      a[r] = t;
    }
  }
}

}  // namespace dsp
