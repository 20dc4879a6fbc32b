// Complex FFT of interleaved values and the two orders it deals in: ord(N),
// which the forward transform leaves, and the bit reversal of fftPermute.
#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace dsp {

void fftForward(double* a, int k) { splitFft().forwardInterleaved(a, k); }

void fftInverse(double* a, int k) { splitFft().inverseInterleaved(a, k); }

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
