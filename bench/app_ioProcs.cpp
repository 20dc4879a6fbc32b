// Cost of the device callbacks around the effect chain (no host, so the
// chain itself is not measured): channel picking and placing for one
// device, and the block queue between two.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/ioProcs.h"

namespace {

struct cycleBuffers {
  std::vector<float> in, out;
  audioBuffer a, b;
  audioBufferList inList, outList;
  cycleBuffers(uint32_t channels, uint32_t frames) : in(channels * frames, 0.25f), out(channels * frames) {
    a = audioBuffer{channels, channels * frames * 4, in.data()};
    b = audioBuffer{channels, channels * frames * 4, out.data()};
    inList = audioBufferList{1, &a};
    outList = audioBufferList{1, &b};
  }
};

void BM_DuplexCycle(benchmark::State& state) {
  resetIOState();
  const auto frames = static_cast<uint32_t>(state.range(0));
  const auto channels = static_cast<uint32_t>(state.range(1));
  cycleBuffers c(channels, frames);
  prepareIOBuffers(static_cast<int>(frames * 8));
  for (auto _ : state) {
    duplexIOProc(&c.inList, &c.outList, nullptr);
    benchmark::DoNotOptimize(c.out.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_DuplexCycle)->Args({256, 2})->Args({256, 32})->Args({4096, 2});

void BM_TwoDeviceCycle(benchmark::State& state) {
  resetIOState();
  const auto frames = static_cast<uint32_t>(state.range(0));
  cycleBuffers c(2, frames);
  prepareIOBuffers(static_cast<int>(frames * 8));
  inputIOProc(&c.inList, nullptr, nullptr);  // one cycle ahead, as when running
  for (auto _ : state) {
    inputIOProc(&c.inList, nullptr, nullptr);
    outputIOProc(nullptr, &c.outList, nullptr);
    benchmark::DoNotOptimize(c.out.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_TwoDeviceCycle)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
