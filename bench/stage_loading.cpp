// What loading on stage costs the audio thread.
//
//   BM_LockHold/addBigEffect    the host lock held to put a 1,000-line
//   BM_LockHold/presetSwitch    effect in the queue, or to exchange the
//                               queue for another ten-effect preset: the
//                               commit step alone, timed under the lock
//                               (counters: mean and longest, in µs)
//   BM_AudioDuringLoads/...     an audio thread processes 64-frame cycles
//                               (1.3 ms at 48 kHz) on its own clock while
//                               the interface, in keyboard passes, switches
//                               presets and adds the long effect 20 times;
//                               counters: the longest callback and the
//                               longest wait for the lock, against an idle
//                               stretch of the same length. "underLock"
//                               does the same work with the whole of it
//                               under the lock (no pass published), as
//                               loading was before.
//
//   build/bench_stage_loading [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/presetLoad.h"
#include "effects/watchdog.h"
#include "tests/stageFixtures.h"

namespace {

using clock_type = std::chrono::steady_clock;

double micros(clock_type::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A host on a root of its own with the stage's effects and presets, preset
// A1 loaded, audio as 48 kHz stereo float.
struct stage {
  std::string root;
  effectHost host;
  stage() {
    char pattern[] = "/tmp/qv_stage_XXXXXX";
    root = mkdtemp(pattern);
    writeStageEffects(root);
    hostInit(&host);
    setRootDir(&host, root);
    setAudioFormat(&host, 48000, 2, 33);
    host.uiActive = 1;
    presetLoad(&host, 0, 1);
  }
  ~stage() {
    hostDestroy(&host);
    std::filesystem::remove_all(root);
  }
};

void reportHolds(benchmark::State& state, const std::vector<double>& holds) {
  double sum = 0;
  for (double h : holds) sum += h;
  state.counters["mean_us"] = holds.empty() ? 0 : sum / static_cast<double>(holds.size());
  state.counters["longest_us"] = holds.empty() ? 0 : *std::max_element(holds.begin(), holds.end());
}

void BM_LockHold_addBigEffect(benchmark::State& state) {
  stage s;
  std::vector<double> holds;
  for (auto _ : state) {
    preparedEffect prepared = prepareEffect(&s.host, "big", nullptr, false, nullptr);
    const auto start = clock_type::now();
    {
      std::lock_guard<std::mutex> hold(s.host.lock);
      effectInstance* fx = commitEffect(&s.host, prepared);
      s.host.queue.push_back(fx);
    }
    const auto held = clock_type::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(held).count());
    holds.push_back(micros(held));
    effectInstance* fx = nullptr;
    {
      std::lock_guard<std::mutex> hold(s.host.lock);
      fx = s.host.queue.back();
      s.host.queue.pop_back();
    }
    deleteEffect(fx);
  }
  reportHolds(state, holds);
}
BENCHMARK(BM_LockHold_addBigEffect)->Name("BM_LockHold/addBigEffect")->UseManualTime()->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

void BM_LockHold_presetSwitch(benchmark::State& state) {
  stage s;
  std::vector<double> holds;
  int slot = 2;
  for (auto _ : state) {
    preparedPreset prepared = preparePreset(&s.host, 0, slot);
    const auto start = clock_type::now();
    {
      std::lock_guard<std::mutex> hold(s.host.lock);
      commitPreset(&s.host, prepared);
    }
    const auto held = clock_type::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(held).count());
    holds.push_back(micros(held));
    disposePreset(&s.host, std::move(prepared));
    slot = 3 - slot;
  }
  reportHolds(state, holds);
}
BENCHMARK(BM_LockHold_presetSwitch)->Name("BM_LockHold/presetSwitch")->UseManualTime()->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// The audio device's part: a 64-frame cycle every 1.333 ms, each timed
// from its due time (so a wait for the lock counts) and the wait for the
// lock on its own.
struct audioClock {
  effectHost* host;
  std::atomic<bool> running{true};
  std::atomic<bool> measuring{false};
  std::atomic<int64_t> longestCallbackNs{0}, longestWaitNs{0};
  std::atomic<long> cycles{0};
  std::thread thread;

  explicit audioClock(effectHost* h) : host(h), thread([this] { run(); }) {}
  ~audioClock() {
    running = false;
    thread.join();
  }
  void run() {
    std::vector<float> block(128, 0.25f);
    const auto period = std::chrono::nanoseconds(1333333);
    auto due = clock_type::now();
    while (running) {
      due += period;
      std::this_thread::sleep_until(due);
      const auto start = clock_type::now();
      { std::lock_guard<std::mutex> probe(host->lock); }
      const auto locked = clock_type::now();
      processBlock(host, block.data(), static_cast<int>(block.size() * sizeof(float)));
      const auto end = clock_type::now();
      if (!measuring) continue;
      cycles++;
      keepLongest(longestWaitNs, locked - start);
      keepLongest(longestCallbackNs, end - start);
    }
  }
  static void keepLongest(std::atomic<int64_t>& longest, clock_type::duration d) {
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns > longest) longest = ns;
  }
  void restart() {
    longestCallbackNs = 0;
    longestWaitNs = 0;
    cycles = 0;
    measuring = true;
  }
};

// The interface's work: twenty preset switches and long effects added, in
// keyboard passes (the pass's hold published), or with no pass published so
// that everything happens under the lock.
void interfaceWork(effectHost& host, bool publishPass) {
  for (int round = 0; round < 20; round++) {
    for (int step = 0; step < 2; step++) {
      std::unique_lock<std::mutex> pass(host.lock);
      host.passLock = publishPass ? &pass : nullptr;
      if (step == 0)
        presetLoad(&host, 0, round % 2 ? 1 : 2);
      else
        addEffect(&host, "big", 3, false, false);
      host.passLock = nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void BM_AudioDuringLoads(benchmark::State& state, bool publishPass) {
  stage s;
  watchdogGuard watchdog;
  audioClock audio(&s.host);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  double loadCallback = 0, loadWait = 0, idleCallback = 0, idleWait = 0;
  for (auto _ : state) {
    audio.restart();
    const auto start = clock_type::now();
    interfaceWork(s.host, publishPass);
    const auto took = clock_type::now() - start;
    loadCallback = std::max(loadCallback, audio.longestCallbackNs / 1e3);
    loadWait = std::max(loadWait, audio.longestWaitNs / 1e3);
    audio.restart();
    std::this_thread::sleep_for(took);
    idleCallback = std::max(idleCallback, audio.longestCallbackNs / 1e3);
    idleWait = std::max(idleWait, audio.longestWaitNs / 1e3);
  }
  state.counters["loads_longest_callback_us"] = loadCallback;
  state.counters["loads_longest_lock_wait_us"] = loadWait;
  state.counters["idle_longest_callback_us"] = idleCallback;
  state.counters["idle_longest_lock_wait_us"] = idleWait;
}
BENCHMARK_CAPTURE(BM_AudioDuringLoads, offLock, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AudioDuringLoads, underLock, false)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
