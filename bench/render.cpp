// Offline render speed: ten minutes of 48 kHz stereo float through an empty
// queue, input and output on a memory file system (/dev/shm when there is
// one) and on the temporary directory's disk. The realtime counter is
// seconds of audio rendered per second of wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/render.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 600;

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A float WAV of a slow sine sweep, written once per directory.
std::string makeInput(const std::string& dir) {
  const std::string path = dir + "/qv_bench_render_in.wav";
  if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return path;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const uint32_t frames = static_cast<uint32_t>(kRate) * kSeconds;
  unsigned char h[58] = {};
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 50 + frames * 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 18);
  h[20] = 3;  // float
  h[22] = 2;
  put32(h + 24, kRate);
  put32(h + 28, kRate * 8);
  h[32] = 8;
  h[34] = 32;
  std::memcpy(h + 38, "fact", 4);
  put32(h + 42, 4);
  put32(h + 46, frames);
  std::memcpy(h + 50, "data", 4);
  put32(h + 54, frames * 8);
  std::fwrite(h, 1, sizeof h, f);
  std::vector<float> block(2 * 4800);
  double phase = 0;
  for (uint32_t done = 0; done < frames; done += 4800) {
    for (int i = 0; i < 4800; i++) {
      phase += 2 * M_PI * (200 + (done + i) % 48000 / 100.0) / kRate;
      block[2 * i] = static_cast<float>(0.5 * std::sin(phase));
      block[2 * i + 1] = static_cast<float>(0.5 * std::cos(phase));
    }
    std::fwrite(block.data(), sizeof(float), block.size(), f);
  }
  std::fclose(f);
  return path;
}

void renderEmptyQueue(benchmark::State& state, const std::string& dir) {
  const std::string input = makeInput(dir);
  if (input.empty()) {
    state.SkipWithError(("cannot write in " + dir).c_str());
    return;
  }
  renderJob job;
  job.input = input;
  job.output = dir + "/qv_bench_render_out.wav";
  for (auto _ : state) {
    if (runRender(job, stderr, nullptr) != 0) {
      state.SkipWithError("render failed");
      break;
    }
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
  std::remove(job.output.c_str());
  std::remove(input.c_str());
}

std::string tempDir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

void BM_RenderEmptyQueueMemory(benchmark::State& state) {
  renderEmptyQueue(state, access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tempDir());
}
void BM_RenderEmptyQueueDisk(benchmark::State& state) { renderEmptyQueue(state, tempDir()); }

BENCHMARK(BM_RenderEmptyQueueMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RenderEmptyQueueDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
