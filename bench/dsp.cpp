// Microseconds per transform of the spectral built-ins, next to FFTW doing
// the same job in place with FFTW_MEASURE plans. Repeated in-place
// transforms grow the data, so each timed batch of transforms starts from
// fresh input, restored outside the timing. The time is the thread's CPU
// time, since the build machine is shared and wall time mostly measures
// the neighbours.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <time.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "vm/builtins.h"
#include "vm/dsp/dsp.h"

namespace {

// Transforms per timed batch: enough to hide the cost of reading the
// thread clock, which is a system call.
constexpr int kBatch = 16;

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<double> randomData(int count) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

// Runs `transform` kBatch times on `data` per iteration and reports the
// time of one transform.
void timeBatches(benchmark::State& state, double* data, int count, const std::function<void()>& transform) {
  std::vector<double> input = randomData(count);
  for (auto _ : state) {
    std::memcpy(data, input.data(), count * sizeof(double));
    double start = threadSeconds();
    for (int i = 0; i < kBatch; i++) transform();
    double end = threadSeconds();
    benchmark::DoNotOptimize(data[0]);
    state.SetIterationTime((end - start) / kBatch);
  }
}

void fftQuarvelle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), k = __builtin_ctz(n);
  std::vector<double> a(2 * n);
  timeBatches(state, a.data(), 2 * n, [&] { dsp::fftForward(a.data(), k); });
}

void fftFftw(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto* a = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, a, a, FFTW_BACKWARD, FFTW_MEASURE);  // e^(+i...)
  timeBatches(state, reinterpret_cast<double*>(a), 2 * n, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

// The inverse reads what the forward wrote; on random data it does the
// same work.
void ifftQuarvelle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), k = __builtin_ctz(n);
  std::vector<double> a(2 * n);
  timeBatches(state, a.data(), 2 * n, [&] { dsp::fftInverse(a.data(), k); });
}

void ifftFftw(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto* a = fftw_alloc_complex(n);
  fftw_plan plan = fftw_plan_dft_1d(n, a, a, FFTW_FORWARD, FFTW_MEASURE);  // e^(-i...)
  timeBatches(state, reinterpret_cast<double*>(a), 2 * n, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

void rfftQuarvelle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), k = __builtin_ctz(n);
  std::vector<double> a(n);
  timeBatches(state, a.data(), n, [&] { dsp::rfftForward(a.data(), k); });
}

void rfftFftw(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  double* a = fftw_alloc_real(n + 2);  // in place: N/2 + 1 complex outputs
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, a, reinterpret_cast<fftw_complex*>(a), FFTW_MEASURE);
  timeBatches(state, a, n, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

void irfftQuarvelle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), k = __builtin_ctz(n);
  std::vector<double> a(n);
  timeBatches(state, a.data(), n, [&] { dsp::rfftInverse(a.data(), k); });
}

void irfftFftw(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  double* a = fftw_alloc_real(n + 2);
  fftw_plan plan = fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(a), a, FFTW_MEASURE);
  timeBatches(state, a, n + 2, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

void mdctQuarvelle(benchmark::State& state) {
  int n = static_cast<int>(state.range(0)), k = __builtin_ctz(n);
  std::vector<double> a(2 * n);
  dsp::mdctForward(a.data(), k);  // builds the setup
  timeBatches(state, a.data(), 2 * n, [&] { dsp::mdctForward(a.data(), k); });
}

// FFTW has no MDCT; its DCT-IV of N/2 points is the MDCT without the
// windowing and folding that ours includes.
void mdctFftw(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  double* a = fftw_alloc_real(n / 2);
  fftw_plan plan = fftw_plan_r2r_1d(n / 2, a, a, FFTW_REDFT11, FFTW_MEASURE);
  timeBatches(state, a, n / 2, [&] { fftw_execute(plan); });
  fftw_destroy_plan(plan);
  fftw_free(a);
}

// The whole row as effect code calls it: operand conversion, placement
// checks and the slot lookup around the transform.
void fftRow(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  vmMemory mem;
  double index = 0, size = n;
  double* slots = memSlot(&mem.mem, 0);
  timeBatches(state, slots, 2 * n, [&] { dspTransform(&mem, kTransformFft, &index, &size); });
}

}  // namespace

BENCHMARK(fftQuarvelle)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(fftFftw)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ifftQuarvelle)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ifftFftw)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(rfftQuarvelle)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(rfftFftw)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(irfftQuarvelle)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(irfftFftw)->Arg(1024)->Arg(4096)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(mdctQuarvelle)->Arg(1024)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(mdctFftw)->Arg(1024)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);
BENCHMARK(fftRow)->Arg(1024)->UseManualTime()->MinTime(0.1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
