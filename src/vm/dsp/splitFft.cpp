// The split-array FFT kernels, built twice: once for the baseline
// instruction set and, on x86-64, once more for AVX2 with FMA, chosen at
// the first call from what the processor reports.
#include "vm/dsp/splitFft.h"

#include <cmath>

#include "vm/dsp/fftLeafPlan.h"

namespace dsp {

const twiddleTable& twiddles() {
  static const twiddleTable table = [] {
    twiddleTable t{};
    for (int n = 4; n <= 4096; n *= 2)
      for (int m = 0; m < n / 4; m++) {
        long double angle = 2.0L * 3.141592653589793238462643383279502884L * m / n;
        t.c[n / 4 + m] = static_cast<double>(std::cos(angle));
        t.s[n / 4 + m] = static_cast<double>(std::sin(angle));
      }
    return t;
  }();
  return table;
}

#define KERNEL_NS genericKernels
#define KERNEL_ATTR
#define KERNEL_HAS_AVX 0
#include "vm/dsp/splitFftKernels.inc"
#undef KERNEL_NS
#undef KERNEL_ATTR
#undef KERNEL_HAS_AVX

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_HAVE_AVX2_KERNELS 1
#define KERNEL_NS avx2Kernels
#define KERNEL_ATTR __attribute__((target("avx2,fma")))
#define KERNEL_HAS_AVX 1
#include "vm/dsp/splitFftKernels.inc"
#undef KERNEL_NS
#undef KERNEL_ATTR
#undef KERNEL_HAS_AVX
#endif

const splitFftKernels& splitFft() {
  static const splitFftKernels chosen = [] {
#ifdef QV_HAVE_AVX2_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
      return splitFftKernels{avx2Kernels::forward, avx2Kernels::forwardInterleaved,
                             avx2Kernels::inverseInterleaved, avx2Kernels::realForwardInterleaved,
                             avx2Kernels::realInverseInterleaved};
#endif
    return splitFftKernels{genericKernels::forward, genericKernels::forwardInterleaved,
                           genericKernels::inverseInterleaved, genericKernels::realForwardInterleaved,
                           genericKernels::realInverseInterleaved};
  }();
  return chosen;
}

}  // namespace dsp
