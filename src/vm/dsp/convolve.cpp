// Point-by-point products of two spectra. Lengths that are not multiples
// of the group size are finished value by value, never past the region.
#include "vm/dsp/dsp.h"

namespace dsp {

namespace {

inline void multiplyPair(double* d, const double* s) {
  double dr = d[0], di = d[1], sr = s[0], si = s[1];
  d[0] = dr * sr - di * si;
  d[1] = dr * si + di * sr;
}

}  // namespace

// The first `values` complex values of dst times those of src.
void convolveComplex(double* dst, const double* src, int values) {
  for (int j = 0; j < values; j++) multiplyPair(dst + 2 * j, src + 2 * j);
}

// Real spectrum layout: DC and Nyquist are plain numbers in slots 0 and 1,
// every later pair is complex. Only pairs wholly inside `slots` are used.
void convolveReal(double* dst, const double* src, int slots) {
  if (slots < 1) return;
  dst[0] *= src[0];
  if (slots < 2) return;
  dst[1] *= src[1];
  for (int j = 1; 2 * j + 1 < slots; j++) multiplyPair(dst + 2 * j, src + 2 * j);
}

}  // namespace dsp
