// The split-array FFT kernels, built once for the baseline instruction
// set and, on x86-64, twice more: for AVX2 with FMA, and for AVX-512,
// whose step passes run eight lanes wide. The best set the processor
// reports is chosen at the first call.
#include "vm/dsp/splitFft.h"

#include <cmath>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vm/dsp/fftLeafPlan.h"

namespace dsp {

// Entry n/4 + m holds cos and sin of 2πm/n for each length n from 4 to 4096 and m < n/4, so each
// length owns its own block: n = 8 uses entries 2 and 3 (m = 1 at entry 3, angle π/4), and n =
// 4096 uses entries 1024 to 2047.
const twiddleTable& twiddles() {
  static const twiddleTable table = [] {
    twiddleTable t{};
    for (int n = 4; n <= 4096; n *= 2)
      for (int m = 0; m < n / 4; m++) {
        // The angle is computed in long double so each stored value is rounded only once, by the
        // cast.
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
#define KERNEL_HAS_AVX512 0
#include "vm/dsp/splitFftKernels.inc"
#undef KERNEL_NS
#undef KERNEL_ATTR
#undef KERNEL_HAS_AVX
#undef KERNEL_HAS_AVX512

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_HAVE_AVX2_KERNELS 1
#define KERNEL_NS avx2Kernels
#define KERNEL_ATTR __attribute__((target("avx2,fma")))
#define KERNEL_HAS_AVX 1
#define KERNEL_HAS_AVX512 0
#include "vm/dsp/splitFftKernels.inc"
#undef KERNEL_NS
#undef KERNEL_ATTR
#undef KERNEL_HAS_AVX512

// KERNEL_HAS_AVX was left defined as 1 by the AVX2 block, so these kernels keep the AVX paths as
// well.
#define KERNEL_NS avx512Kernels
#define KERNEL_ATTR __attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma")))
#define KERNEL_HAS_AVX512 1
#include "vm/dsp/splitFftKernels.inc"
#undef KERNEL_NS
#undef KERNEL_ATTR
#undef KERNEL_HAS_AVX
#undef KERNEL_HAS_AVX512
#endif

namespace {

#define KERNEL_SET(ns) splitFftKernels{ns::forward, ns::forwardInterleaved, ns::inverseInterleaved, \
                                      ns::realForwardInterleaved, ns::realInverseInterleaved}

// Sets are pushed best first: AVX-512 only when AVX2 and FMA are also reported, then AVX2. Generic
// is always appended last, so the list is never empty.
std::vector<splitFftKernelSet> findKernelSets() {
  std::vector<splitFftKernelSet> sets;
#ifdef QV_HAVE_AVX2_KERNELS
  // The CPU model must be set up before __builtin_cpu_supports, since this can run during static
  // initialization.
  __builtin_cpu_init();
  bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512dq"))
    sets.push_back({"avx512", true, KERNEL_SET(avx512Kernels)});
  if (avx2) sets.push_back({"avx2", true, KERNEL_SET(avx2Kernels)});
#endif
#ifdef __FP_FAST_FMA
  constexpr bool baselineFuses = true;
#else
  constexpr bool baselineFuses = false;
#endif
  sets.push_back({"generic", baselineFuses, KERNEL_SET(genericKernels)});
  return sets;
}

#undef KERNEL_SET

}  // namespace

std::span<const splitFftKernelSet> splitFftKernelSets() {
  static const std::vector<splitFftKernelSet> sets = findKernelSets();
  return sets;
}

const splitFftKernels& splitFft() {
  // Chosen once, on the first call: a reference into the static list, which lives for the rest of
  // the program.
  static const splitFftKernels& chosen = splitFftKernelSets().front().kernels;
  return chosen;
}

}  // namespace dsp
