// The watchdog on every back end: effect code that runs too long is stopped
// at a loop back-edge with its side effects standing, its effect bypassed and
// named in statusText, and the rest of the chain goes on; a halt ends any
// section at once and every later one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "effects/watchdog.h"
#include "vm/vm.h"
#include "vm/vmBackend.h"
#include "vm/vmStop.h"

namespace {

// Far more work than any budget allows: a million times a million.
const char* const kRunaway = "loop(1000000, loop(1000000, n += 1));";
const char* const kRunawayWhile = "loop(1000000, while(n += 1; 1));";

std::vector<vmBackend> allBackends() {
  std::vector<vmBackend> b = {vmBackend::portable, vmBackend::portableReference};
  if (vmNativeAvailable()) b.push_back(vmBackend::native);
  return b;
}

std::string backendName(const ::testing::TestParamInfo<vmBackend>& info) {
  switch (info.param) {
    case vmBackend::portable: return "portable";
    case vmBackend::portableReference: return "reference";
    case vmBackend::native: return "native";
  }
  return "other";
}

class Watchdog : public ::testing::TestWithParam<vmBackend> {
 protected:
  void SetUp() override {
    hostInit(&host);
    host.uiActive = 1;
    setAudioFormat(&host, 48000, 2, 33);
  }
  void TearDown() override { hostDestroy(&host); }

  // A new effect at the end of the queue whose sections are compiled by the
  // back end under test; nothing pending unless asked.
  effectInstance* add(const std::vector<std::pair<sectionIndex, std::string>>& sections, int pending = 0) {
    auto* fx = new effectInstance;
    createEffect(fx, &host);
    setEffectFormat(fx, host.srate, host.nch, host.bps);
    for (const auto& [which, text] : sections) {
      sectionBuild build;
      build.text = text;
      build.code = vmCompileWith(fx->vm, text.c_str(), 1, GetParam());
      EXPECT_NE(build.code, nullptr) << text << ": " << (vmGetError(fx->vm) ? vmGetError(fx->vm) : "");
      installSection(fx, which, build);
    }
    fx->pendingRuns = pending;
    host.queue.push_back(fx);
    return fx;
  }
  static double var(effectInstance* fx, const char* name) { return *vmGetVariable(fx->vm, name); }

  // One device cycle of 64 stereo float frames (1.3 ms at 48 kHz).
  void cycle() {
    std::vector<float> buffer(128, 0.25f);
    processBlock(&host, buffer.data(), static_cast<int>(buffer.size() * sizeof(float)));
  }

  effectHost host;
  watchdogGuard watchdog;
};

// Each section the audio thread runs, each loop form: the chain around the
// runaway keeps going, in this cycle and the next.
TEST_P(Watchdog, RunawayOnTheAudioThreadIsStoppedAndBypassed) {
  struct runawayCase {
    const char* what;
    sectionIndex section;
    const char* text;
    int pending;  // pendingRuns that makes the section run in the next chunk
  } cases[] = {
      {"@sample", kSecSample, kRunaway, 0},       {"@block", kSecBlock, kRunaway, 0},
      {"@init", kSecInit, kRunaway, 3},           {"@slider", kSecSlider, kRunaway, 1},
      {"@sample while", kSecSample, kRunawayWhile, 0},
  };
  for (const runawayCase& c : cases) {
    SCOPED_TRACE(c.what);
    effectInstance* before = add({{kSecBlock, "blocks += 1;"}});
    effectInstance* runaway = add({{c.section, c.text}}, c.pending);
    effectInstance* after = add({{kSecBlock, "blocks += 1;"}, {kSecSample, "spl0 *= 2;"}});
    host.statusText[0] = 0;
    host.redrawPending = 0;

    cycle();
    EXPECT_EQ(runaway->bypassed, 1);
    EXPECT_GT(var(runaway, "n"), 0) << "what the section did before it stopped stands";
    EXPECT_STREQ(host.statusText, "Effect 2 stopped: code ran too long (bypassed)");
    EXPECT_EQ(host.redrawPending, 1);
    EXPECT_EQ(var(before, "blocks"), 1);
    EXPECT_EQ(var(after, "blocks"), 1);
    EXPECT_EQ(vmStopWord.load(), 0u) << "the stop does not outlive its run";

    const double n = var(runaway, "n");
    cycle();
    EXPECT_EQ(var(runaway, "n"), n) << "a bypassed effect no longer runs";
    EXPECT_EQ(var(after, "blocks"), 2);
    for (effectInstance* fx : host.queue) deleteEffect(fx);
    host.queue.clear();
  }
}

// Heavy but finite code is left alone, however often it runs.
TEST_P(Watchdog, CodeWithinItsBudgetRunsToTheEnd) {
  effectInstance* fx = add({{kSecBlock, "loop(20, loop(50, n += 1));"}, {kSecSample, "loop(3, m += 1);"}});
  for (int i = 0; i < 50; i++) cycle();
  EXPECT_EQ(fx->bypassed, 0);
  EXPECT_EQ(var(fx, "n"), 50 * 1000);
  EXPECT_EQ(var(fx, "m"), 50 * 64 * 3);
  EXPECT_STREQ(host.statusText, "");
}

// @init and @slider may read files and build tables (a convolver's impulse
// response): in the chunk that runs them they have the interface's budget,
// far beyond four cycles of 64 frames (5.3 ms), and finish their work.
TEST_P(Watchdog, SetUpRunsOnTheAudioThreadMayTakeLongerThanFourCycles) {
  effectInstance* fx = add({{kSecInit, "loop(10, loop(1000000, i += 1));"}, {kSecSlider, "loop(10, loop(1000000, n += 1));"}}, 3);
  cycle();
  EXPECT_EQ(fx->bypassed, 0);
  EXPECT_EQ(var(fx, "i"), 10000000);
  EXPECT_EQ(var(fx, "n"), 10000000);
  EXPECT_STREQ(host.statusText, "");
}

// A halt (what SIGINT and SIGTERM raise) ends the running section at once,
// and every section after it, until it is cleared.
TEST_P(Watchdog, HaltEndsRunningAndLaterSections) {
  struct clearHalt {
    ~clearHalt() { watchdogClearHalt(); }
  } clearAfter;
  effectInstance* fx = add({{kSecBlock, kRunaway}});
  std::atomic<int> ended{-1};
  std::thread runner([&] {
    watchdogBegin(int64_t{3600} * 1000000000);  // only the halt can end it
    vmExecute(fx->blockCode);
    ended = static_cast<int>(watchdogEnd());
  });
  while (std::atomic_ref<double>(*vmGetVariable(fx->vm, "n")).load(std::memory_order_relaxed) == 0)
    std::this_thread::yield();
  watchdogHalt();
  runner.join();
  EXPECT_EQ(ended.load(), static_cast<int>(runEnd::halted));
  EXPECT_TRUE(watchdogHalted());

  const double n = var(fx, "n");
  watchdogBegin(kInterfaceBudgetNs);
  vmExecute(fx->blockCode);
  EXPECT_EQ(watchdogEnd(), runEnd::halted);
  EXPECT_LT(var(fx, "n"), n + 2) << "a later section stops at its first back-edge";

  watchdogClearHalt();
  effectInstance* finite = add({{kSecBlock, "loop(10, k += 1);"}});
  watchdogBegin(kInterfaceBudgetNs);
  vmExecute(finite->blockCode);
  EXPECT_EQ(watchdogEnd(), runEnd::completed);
  EXPECT_EQ(var(finite, "k"), 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, Watchdog, ::testing::ValuesIn(allBackends()), backendName);

// The interface's budget is two seconds: a runaway @slider run at once by a
// slider change ends with its effect bypassed, and the interface goes on.
TEST(WatchdogInterface, RunawaySliderChangeIsStopped) {
  effectHost host;
  hostInit(&host);
  watchdogGuard watchdog;
  auto* quiet = new effectInstance;
  createEffect(quiet, &host);
  auto* fx = new effectInstance;
  createEffect(fx, &host);
  ASSERT_EQ(compileSection(fx, kSecSlider, "loop(1000000, while(n += 1; 1));", 1), nullptr);
  host.queue = {quiet, fx};
  const auto start = std::chrono::steady_clock::now();
  applySliderChange(fx, 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(fx->bypassed, 1);
  EXPECT_EQ(fx->pendingRuns, 0);
  EXPECT_STREQ(host.statusText, "Effect 2 stopped: code ran too long (bypassed)");
  EXPECT_GE(seconds, 1.9) << "stopped before its budget was used";
  hostDestroy(&host);
}

}  // namespace
