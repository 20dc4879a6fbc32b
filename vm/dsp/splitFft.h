// The FFT kernels behind every transform, on split arrays: real parts in
// re[], imaginary parts in im[]. Each kernel set exists once per
// instruction set the machine may have; splitFftKernels() picks the best
// one once.
#pragma once

namespace dsp {

struct splitFftKernels {
  // Complex, N = 2^k values: forward with e^(+2 pi i n k / N) into the
  // order ord(N), inverse from that order with e^(-...) into time order.
  void (*forward)(double* re, double* im, int k);
  void (*inverse)(double* re, double* im, int k);
  // Real, N = 2^k samples held as N/2 positions: re[m] = x[m] and
  // im[m] = x[m + N/2] in time; X[0], X[N/2] in position 0 and bin
  // G(N)[j] in position j of the spectrum.
  void (*realForward)(double* re, double* im, int k);
  void (*realInverse)(double* re, double* im, int k);
};

const splitFftKernels& splitFft();

// Twiddles shared by every kernel set: for each length n from 4 to 4096,
// cos and sin of 2 pi m / n for m < n/4, stored from index n/4 on.
struct twiddleTable {
  alignas(64) double c[2048];
  alignas(64) double s[2048];
};
const twiddleTable& twiddles();

}  // namespace dsp
