// What recording costs the audio thread: one device cycle of stereo float
// audio converted into the ring (the writer thread empties it into a file
// meanwhile), against the conversion alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/recording.h"
#include "effects/recordingWriter.h"

namespace {

void BM_ConvertCycle(benchmark::State& state) {
  const auto frames = static_cast<size_t>(state.range(0));
  std::vector<float> audio(frames * 2, 0.25f);
  std::vector<unsigned char> out(frames * 4);
  for (auto _ : state) {
    convertForRecording(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 4, 33, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ConvertCycle)->Arg(256)->Arg(4096);

// A fixed number of cycles and a ring that holds them all, so every push
// converts and copies (a full ring would only count lost frames).
constexpr int kCycles = 4000;

void BM_PushCycle(benchmark::State& state) {
  const auto frames = static_cast<size_t>(state.range(0));
  std::vector<float> audio(frames * 2, 0.25f);
  std::FILE* file = std::tmpfile();
  recordingWriter writer(file, 44, 48000, 2, 33, kCycles * frames * 4 + 4096);
  for (auto _ : state) writer.push(reinterpret_cast<const unsigned char*>(audio.data()), audio.size() * 4);
  const recordingResult r = writer.finish();
  state.counters["lostFrames"] = static_cast<double>(r.lostFrames);
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PushCycle)->Arg(256)->Arg(4096)->Iterations(kCycles);

}  // namespace

BENCHMARK_MAIN();
