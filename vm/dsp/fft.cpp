// Complex FFT of interleaved values: unpack into split arrays on the stack,
// run the kernel, pack back. The unscrambling is left to fftPermute or to
// code that knows ord(N).
#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace dsp {

namespace {

constexpr int kMaxPoints = 1 << kMaxLog;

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

void fftForward(double* a, int k) {
  alignas(64) double re[kMaxPoints], im[kMaxPoints];
  int n = 1 << k;
  unpack(a, re, im, n);
  splitFft().forward(re, im, k);
  pack(a, re, im, n);
}

void fftInverse(double* a, int k) {
  alignas(64) double re[kMaxPoints], im[kMaxPoints];
  int n = 1 << k;
  unpack(a, re, im, n);
  splitFft().inverse(re, im, k);
  pack(a, re, im, n);
}

int bitReverse(int k, int j) {
  int r = 0;
  for (int b = 0; b < k; b++, j >>= 1) r = (r << 1) | (j & 1);
  return r;
}

// ord(N): the doubled order of N/2, then 4 ord(N/4) + 1, then
// 4 ord(N/4) - 1 modulo N.
int fftOrder(int k, int position) {
  int n = 1 << k;
  if (n <= 2) return position;
  if (position < n / 2) return 2 * fftOrder(k - 1, position);
  if (position < 3 * n / 4) return 4 * fftOrder(k - 2, position - n / 2) + 1;
  return (4 * fftOrder(k - 2, position - 3 * n / 4) + n - 1) % n;
}

void fftPermute(double* a, int k) {
  int n = 1 << k;
  for (int j = 1; j < n - 1; j++) {
    int r = bitReverse(k, j);
    if (r > j) {
      double tr = a[2 * j], ti = a[2 * j + 1];
      a[2 * j] = a[2 * r];
      a[2 * j + 1] = a[2 * r + 1];
      a[2 * r] = tr;
      a[2 * r + 1] = ti;
    }
  }
}

}  // namespace dsp
