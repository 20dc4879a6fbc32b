// Loading without holding up the audio thread: inside a keyboard pass
// (host->passLock published) adding an effect, reloading one and switching
// presets give up the pass's hold on the host lock while files are read and
// code is compiled, and hold it again on return; the steps one by one leave
// the running effects alone until the commit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"
#include "tests/stageFixtures.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

class OffLock : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_offlock_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    hostInit(&host);
    setRootDir(&host, root);
    fs::create_directories(host.effectsDir);
    fs::create_directories(host.presetsDir);
    host.uiActive = 1;
    setAudioFormat(&host, 48000, 2, 33);
    write("big", bigEffectText());
    write("gain", "slider1:0.5<0,4>Gain\n@sample\nspl0 = spl0 * slider1;\nspl1 = spl1 * slider1;\n");
  }
  void TearDown() override {
    hostDestroy(&host);
    fs::remove_all(root);
  }

  void write(const std::string& rel, const std::string& text) {
    std::ofstream(fs::path(host.effectsDir) / rel, std::ios::binary) << text;
  }

  // One stereo float cycle through the chain; the first output sample.
  float cycle(float in = 1.0f) {
    std::vector<float> buffer(128, in);
    processBlock(&host, buffer.data(), static_cast<int>(buffer.size() * sizeof(float)));
    return buffer[0];
  }

  // Runs work inside a keyboard pass while an audio thread processes cycles;
  // true when the audio thread got the lock while work was under way, which
  // it can only when work gave up the pass's hold. A busy machine may not
  // wake the audio thread before the window closes: work is tried up to
  // `tries` times (it must be repeatable).
  bool audioRanDuring(const std::function<void()>& work, int tries = 5) {
    std::unique_lock<std::mutex> pass(host.lock);
    host.passLock = &pass;
    std::atomic<bool> inWork{false}, ranDuring{false}, started{false}, done{false};
    std::thread audio([&] {
      started = true;
      while (!done) {
        {
          std::lock_guard<std::mutex> hold(host.lock);
          if (inWork) ranDuring = true;
        }
        cycle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // it now waits for the lock
    for (int i = 0; i < tries && !ranDuring; i++) {
      inWork = true;
      work();
      inWork = false;
    }
    EXPECT_TRUE(pass.owns_lock()) << "the pass holds the lock again after the work";
    done = true;
    host.passLock = nullptr;
    pass.unlock();
    audio.join();
    return ranDuring;
  }

  std::string root;
  effectHost host;
};

TEST_F(OffLock, AddingAnEffectLetsTheAudioRun) {
  effectInstance* gain = addEffect(&host, "gain", 0, false, false);
  ASSERT_NE(gain, nullptr);
  effectInstance* big = nullptr;
  EXPECT_TRUE(audioRanDuring([&] {
    if (big) queueRemove(&host, 0);
    big = addEffect(&host, "big", 0, true, false);
  }));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(host.queue, (std::vector<effectInstance*>{big, gain}));
  EXPECT_EQ(big->bypassed, 1);
  EXPECT_STREQ(host.statusText, "");

  // A name that is nowhere: nothing is inserted, the loader says why.
  EXPECT_EQ(addEffect(&host, "nowhere", 1, false, false), nullptr);
  EXPECT_EQ(host.queue.size(), 2u);
  EXPECT_STREQ(host.statusText, "File not found loading effect 'nowhere'");
}

TEST_F(OffLock, PresetSwitchLetsTheAudioRun) {
  for (int i = 0; i < 10; i++) addEffect(&host, i % 2 ? "gain" : "big", i, false, false);
  ASSERT_TRUE(presetSave(&host, 0, 1, 1, "ten"));
  for (int i = 0; i < 10; i++) deleteEffect(host.queue[i]);
  host.queue.clear();
  addEffect(&host, "gain", 0, false, false);
  const std::vector<effectInstance*> old = host.queue;

  bool opened = false;
  EXPECT_TRUE(audioRanDuring([&] { opened = presetLoad(&host, 0, 1); }));
  EXPECT_TRUE(opened);
  ASSERT_EQ(host.queue.size(), 10u);
  EXPECT_STREQ(host.lastPresetDesc, "ten");
  EXPECT_EQ(host.queue[1]->name, "gain");
  EXPECT_NE(host.queue[0], old[0]);
}

// The editor's recompile: compiling is one call, the exchange another; in
// between the running instance plays on with its old code and state.
TEST_F(OffLock, ReloadRunsOldCodeUntilTheCommit) {
  effectInstance* fx = addEffect(&host, "gain", 0, false, false);
  ASSERT_NE(fx, nullptr);
  EXPECT_FLOAT_EQ(cycle(), 0.5f);
  const editorLineList lines = {"desc:edited", "slider1:0.5<0,4>Gain", "@init", "boost = 3;", "@sample",
                                "spl0 = spl0 * slider1 * boost;", "spl1 = spl1 * slider1 * boost;"};

  preparedEffect prepared = prepareEffect(&host, fx->name, fx, false, &lines);
  ASSERT_EQ(prepared.outcome, prepareOutcome::ready);
  EXPECT_EQ(fx->pendingRuns, 0);
  EXPECT_EQ(fx->description, "");
  EXPECT_FLOAT_EQ(cycle(), 0.5f) << "the running effect is not touched by the compile";

  EXPECT_EQ(commitEffect(&host, prepared), fx);
  EXPECT_EQ(fx->description, "edited");
  EXPECT_EQ(fx->pendingRuns, 3) << "a changed @init starts the effect over";
  EXPECT_EQ(*fx->sliders[0].variable, 0.5) << "a reload keeps slider values";
  disposePrepared(&host, std::move(prepared));
  EXPECT_FLOAT_EQ(cycle(), 1.5f);
}

// A reload whose compile fails keeps the effect; the message names the
// section, and the section that failed has no code.
TEST_F(OffLock, ReloadWithAnErrorReportsItAtTheCommit) {
  effectInstance* fx = addEffect(&host, "gain", 0, false, false);
  ASSERT_NE(fx, nullptr);
  const editorLineList lines = {"slider1:0.5<0,4>Gain", "@sample", "spl0 = *;"};
  preparedEffect prepared = prepareEffect(&host, fx->name, fx, false, &lines);
  EXPECT_NE(fx->sampleCode, nullptr);
  host.statusText[0] = 0;
  commitEffect(&host, prepared);
  EXPECT_EQ(fx->sampleCode, nullptr);
  EXPECT_EQ(fx->sectionError[kSecSample], 1);
  EXPECT_STREQ(host.statusText, "Effect has code error in sample 'Around line 3 'spl0 = *;''");
  disposePrepared(&host, std::move(prepared));
}

// Preparing a preset leaves the running queue alone; the commit exchanges
// the whole of it at once, and the old effects go with the prepared record.
TEST_F(OffLock, PreparedPresetReplacesTheQueueOnlyAtTheCommit) {
  addEffect(&host, "gain", 0, false, false);
  addEffect(&host, "gain", 1, false, false);
  ASSERT_TRUE(presetSave(&host, 1, 2, 1, ""));
  deleteEffect(host.queue[1]);
  host.queue.pop_back();
  const std::vector<effectInstance*> running = host.queue;

  preparedPreset prepared = preparePreset(&host, 1, 2);
  EXPECT_EQ(host.queue, running);
  EXPECT_EQ(prepared.queue.size(), 2u);
  EXPECT_FLOAT_EQ(cycle(), 0.5f);
  commitPreset(&host, prepared);
  EXPECT_EQ(host.queue.size(), 2u);
  EXPECT_EQ(prepared.queue, running);
  EXPECT_STREQ(host.statusText, "Loaded preset B2 (0KB)");
  disposePreset(&host, std::move(prepared));
  EXPECT_FLOAT_EQ(cycle(), 0.25f);
}

}  // namespace
