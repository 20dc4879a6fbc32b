// Real FFT. The time layout (x[m] and x[m + N/2] side by side) is exactly
// the split form of N/2 complex positions, so the real kernels take it as
// it stands and recurse into a half-length real and a quarter-length
// complex transform.
#include "vm/dsp/dsp.h"
#include "vm/dsp/splitFft.h"

namespace dsp {

void rfftForward(double* a, int k) { splitFft().realForwardInterleaved(a, k); }

void rfftInverse(double* a, int k) { splitFft().realInverseInterleaved(a, k); }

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
