// The FFT kernels behind every transform, on split arrays: real parts in
// re[], imaginary parts in im[]. Each kernel set exists once per
// instruction set the machine may have; splitFftKernels() picks the best
// one once.
#pragma once

#include <span>

namespace dsp {

struct splitFftKernels {
  // Complex, N = 2^k values: forward with e^(+2 pi i n k / N) into the
  // order ord(N), on split arrays.
  void (*forward)(double* re, double* im, int k);
  // The same on N interleaved (re, im) pairs, and the inverse, which reads
  // ord(N) and sums with e^(-...) into time order.
  void (*forwardInterleaved)(double* a, int k);
  void (*inverseInterleaved)(double* a, int k);
  // Real, N = 2^k slots: x[m] and x[m + N/2] side by side in time; X[0],
  // X[N/2] and then the bins G(N)[j] as pairs in the spectrum.
  void (*realForwardInterleaved)(double* a, int k);
  void (*realInverseInterleaved)(double* a, int k);
};

const splitFftKernels& splitFft();

// Every kernel set this machine can run, the one splitFft() picked first.
// The sets built with fused multiply-adds round alike, bit for bit; the
// baseline set rounds each product apart.
struct splitFftKernelSet {
  const char* name;
  bool fusedMultiplyAdd;
  splitFftKernels kernels;
};
std::span<const splitFftKernelSet> splitFftKernelSets();

// Twiddles shared by every kernel set: for each length n from 4 to 4096,
// cos and sin of 2 pi m / n for m < n/4, stored from index n/4 on.
struct twiddleTable {
  alignas(64) double c[2048];
  alignas(64) double s[2048];
};
const twiddleTable& twiddles();

}  // namespace dsp
