// Three typical @sample bodies as effect code, run by the portable and the
// native back end, each next to the same arithmetic written in C++:
// nanoseconds per sample frame. Each benchmark
// loads spl0 from an input block, runs the body and stores spl0, as block
// processing does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vm/vm.h"
#include "vm/vmBackend.h"

namespace {

// Frames per timed iteration; SetItemsProcessed multiplies the iteration count by this, so rates
// come out per frame.
constexpr int kBlock = 4096;

// A linear congruential generator with a fixed seed gives every run and every benchmark the same
// block. With a 32-bit unsigned, s >> 8 is below 2^24, so dividing by 2^23 and subtracting 1 lands
// in [-1, 1).
std::vector<double> noise() {
  std::vector<double> in(kBlock);
  unsigned s = 12345;
  for (double& v : in) {
    s = s * 1103515245u + 12345u;
    v = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
  }
  return in;
}

// Each init string runs once before timing and sets the constants the matching body reads; the C++
// versions below copy these numbers.
const char* const kBiquadInit = "b0 = 0.2; b1 = 0.4; b2 = 0.2; a1 = -0.3; a2 = 0.1;";
const char* const kBiquad =
    "x = spl0;"
    "y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2;"
    "x2 = x1; x1 = x; y2 = y1; y1 = y;"
    "spl0 = y;";

const char* const kDelayInit = "len = 48000; dly = 1000; wp = 0; ph = 0;";
// Reads dly samples behind the write position with linear interpolation. For example, wp = 500 and
// dly = 1000.5 give rp = -500.5, wrapped to 47499.5, so i = 47499, f = 0.5 and i2 = 47500.
const char* const kDelay =
    "buf[wp] = spl0;"
    "rp = wp - dly; rp < 0 ? rp += len;"
    "i = floor(rp); f = rp - i;"
    "i2 = i + 1; i2 >= len ? i2 = 0;"
    "spl0 = buf[i]*(1-f) + buf[i2]*f;"
    "wp += 1; wp >= len ? wp = 0;"
    "dly = 1000.5 + 200*sin(ph); ph += 0.0001;";

const char* const kClipInit = "rel = 0.999; lthr = -2; ratio = 0.5; drive = 2;";
// The envelope decays by rel per frame unless the input is louder. Gain falls with how far
// log(env) exceeds lthr, and the 0.000000001 keeps log away from zero. x / (1 + |x|) keeps the
// output inside (-1, 1).
const char* const kClip =
    "env = max(abs(spl0), env*rel);"
    "over = max(0, log(env + 0.000000001) - lthr);"
    "g = exp(-over*ratio);"
    "x = spl0*g*drive;"
    "spl0 = x / (1 + abs(x));";

// The init code is compiled with vmCompile and run once; only the body gets the chosen back end.
// Each frame writes the input into spl0's cell, executes the body and reads the same cell back.
void runEffect(benchmark::State& state, const char* init, const char* body, vmBackend backend) {
  vmRegisterBuiltins();
  vmContext* vm = vmCreate();
  compiledCode* setup = vmCompile(vm, init, 0);
  compiledCode* code = vmCompileWith(vm, body, 0, backend);
  if (!code) {
    state.SkipWithError(vmGetError(vm) ? vmGetError(vm) : "no code");
    return;
  }
  vmExecute(setup);
  // The pointer is fetched once and reused for every frame, so the body and this loop share one
  // storage cell for spl0.
  double* spl0 = vmGetVariable(vm, "spl0");
  const std::vector<double> in = noise();
  std::vector<double> out(kBlock);
  for (auto _ : state) {
    for (int i = 0; i < kBlock; i++) {
      *spl0 = in[i];
      vmExecute(code);
      out[i] = *spl0;
    }
    // These stop the compiler from discarding the output writes as unused.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  vmFreeCode(setup);
  vmFreeCode(code);
  vmFreeMemory(vm);
  vmDestroy(vm);
  vmReleaseBuiltins();
}

void BM_BiquadPortable(benchmark::State& state) { runEffect(state, kBiquadInit, kBiquad, vmBackend::portable); }
void BM_DelayPortable(benchmark::State& state) { runEffect(state, kDelayInit, kDelay, vmBackend::portable); }
void BM_ClipPortable(benchmark::State& state) { runEffect(state, kClipInit, kClip, vmBackend::portable); }
void BM_BiquadNative(benchmark::State& state) { runEffect(state, kBiquadInit, kBiquad, vmBackend::native); }
void BM_DelayNative(benchmark::State& state) { runEffect(state, kDelayInit, kDelay, vmBackend::native); }
void BM_ClipNative(benchmark::State& state) { runEffect(state, kClipInit, kClip, vmBackend::native); }

// The same arithmetic in C++, in the same order, on doubles.
void BM_BiquadCpp(benchmark::State& state) {
  const std::vector<double> in = noise();
  std::vector<double> out(kBlock);
  // The same coefficients as kBiquadInit. The filter state lives outside the timed loop, so it
  // carries across iterations as the VM variables do.
  const double b0 = 0.2, b1 = 0.4, b2 = 0.2, a1 = -0.3, a2 = 0.1;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; i++) {
      const double x = in[i];
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      out[i] = y;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_DelayCpp(benchmark::State& state) {
  const std::vector<double> in = noise();
  std::vector<double> out(kBlock);
  const int len = 48000;
  std::vector<double> buf(len);
  double dly = 1000, ph = 0;
  int wp = 0;
  for (auto _ : state) {
    for (int n = 0; n < kBlock; n++) {
      buf[wp] = in[n];
      double rp = wp - dly;
      if (rp < 0) rp += len;
      const double i = std::floor(rp);
      const double f = rp - i;
      double i2 = i + 1;
      if (i2 >= len) i2 = 0;
      // The double indices are cast to int for the buffer, matching the VM's buf[i] reads.
      out[n] = buf[static_cast<int>(i)] * (1 - f) + buf[static_cast<int>(i2)] * f;
      // Pre-increment and wrap in one step, the same as "wp += 1; wp >= len ? wp = 0".
      if (++wp >= len) wp = 0;
      dly = 1000.5 + 200 * std::sin(ph);
      ph += 0.0001;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_ClipCpp(benchmark::State& state) {
  const std::vector<double> in = noise();
  std::vector<double> out(kBlock);
  const double rel = 0.999, lthr = -2, ratio = 0.5, drive = 2;
  double env = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; i++) {
      const double s = in[i];
      const double a = std::fabs(s), e = env * rel;
      // max(abs(spl0), env*rel) is written as a comparison.
      env = a < e ? e : a;
      const double l = std::log(env + 0.000000001) - lthr;
      const double over = 0 < l ? l : 0;
      const double g = std::exp(-over * ratio);
      const double x = s * g * drive;
      out[i] = x / (1 + std::fabs(x));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// Registered kernel by kernel, so each portable, native and C++ variant reports side by side.
BENCHMARK(BM_BiquadPortable);
BENCHMARK(BM_BiquadNative);
BENCHMARK(BM_BiquadCpp);
BENCHMARK(BM_DelayPortable);
BENCHMARK(BM_DelayNative);
BENCHMARK(BM_DelayCpp);
BENCHMARK(BM_ClipPortable);
BENCHMARK(BM_ClipNative);
BENCHMARK(BM_ClipCpp);

}  // namespace

BENCHMARK_MAIN();
