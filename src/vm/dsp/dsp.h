// Spectral transforms on plain arrays of doubles, all in place. k is the
// base-2 logarithm of the transform length N. The callers in
// transformBuiltins.cpp check sizes and placement; these functions trust them.
#pragma once

namespace dsp {

constexpr int kMinFftLog = 4;   // 16 points
constexpr int kMinMdctLog = 5;  // 32 points
constexpr int kMaxLog = 12;     // 4096 points

// Complex transforms on N interleaved (re, im) values. The forward
// transform sums with e^(+2 pi i n k / N) and leaves bin ord(N)[p] at
// position p; the inverse reads that order and writes time order, so
// fftInverse(fftForward(x)) = N x.
void fftForward(double* a, int k);
void fftInverse(double* a, int k);
void fftPermute(double* a, int k);  // swaps values j and rev(j)

// Real transforms on N slots: time as x[m] in a[2m] and x[m + N/2] in
// a[2m + 1]; spectrum as X[0], X[N/2], then pairs holding X[G(N)[j]].
void rfftForward(double* a, int k);
void rfftInverse(double* a, int k);
void rfftPermute(double* a, int k);  // swaps slots j and rev(j)

// Windowed MDCT of N slots into the first N/2, and back. Both return false
// (and leave the data alone) when the setup for N cannot be built.
bool mdctForward(double* a, int k);
bool mdctInverse(double* a, int k);
// The direct sums with the scaling of N = 32 (1 forward, 4/N inverse), for
// any length: the path of N = 32, and of larger N whose fast tables could
// not be allocated.
bool mdctDirect(double* a, int k, bool inverse);

// Point-by-point products of two spectra, written into dst.
void convolveComplex(double* dst, const double* src, int values);
void convolveReal(double* dst, const double* src, int slots);

// Output orders, for callers that need to know where a bin went.
int fftOrder(int k, int position);  // ord(N)[position]
int bitReverse(int k, int j);       // j with its k low bits reversed

}  // namespace dsp
