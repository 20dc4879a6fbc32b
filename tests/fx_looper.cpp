// The looper in the real core: triggers between blocks record, close,
// overdub, stop and clear the loop, and what comes out is compared with
// what went in. Its loop then travels through a preset's state file and is
// played by a render with -preset.
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/presetSave.h"
#include "tests/files_fixtures.h"
#include "tests/fx_support.h"

namespace {

using fx::audio;

constexpr int kRate = 48000, kBlock = 256;
constexpr int kRecord = 1 << 1, kPlay = 1 << 2, kOverdub = 1 << 3, kClear = 1 << 4;
enum { kEmpty, kRecording, kPlaying, kOverdubbing, kStopped };

// A recognisable phrase: a tone gliding up with a ramp on the right.
audio phrase(double seconds, double hz) {
  audio a = fx::sine(kRate, seconds, hz, 0.3);
  for (size_t i = 0; i < a.frames(); i++) a.r[i] = static_cast<float>(0.5 * i / a.frames()) - a.l[i];
  return a;
}

// out[i] == loop[(i + offset) % n] for every frame, bit for bit.
bool playsLoop(const audio& out, const audio& loop, size_t offset = 0) {
  const size_t n = loop.frames();
  for (size_t i = 0; i < out.frames(); i++)
    if (out.l[i] != loop.l[(i + offset) % n] || out.r[i] != loop.r[(i + offset) % n]) return false;
  return true;
}

class FxLooper : public testing::Test {
 protected:
  FxLooper() { looper = chain.add("looper"); }
  // Records `a`; the next press of the record trigger closes the loop.
  void record(const audio& a) { chain.process(a, kRecord, kBlock); }
  audio silent(size_t frames) { return fx::silence(kRate, static_cast<double>(frames) / kRate); }

  fx::liveChain chain{kRate};
  effectInstance* looper = nullptr;
};

TEST_F(FxLooper, PlaysBackWhatItRecorded) {
  ASSERT_NE(looper, nullptr);
  EXPECT_EQ(chain.slider(1, 1), kEmpty);
  const audio take = phrase(100.0 * kBlock / kRate, 330);
  // While recording the input is heard as it is.
  const audio heard = chain.process(take, kRecord, kBlock);
  EXPECT_EQ(heard.l, take.l);
  EXPECT_EQ(chain.slider(1, 1), kRecording);
  // Closing the loop plays it from its start, over the input.
  const audio out = chain.process(silent(3 * take.frames() + 1000), kRecord, kBlock);
  EXPECT_EQ(chain.slider(1, 1), kPlaying);
  EXPECT_DOUBLE_EQ(chain.slider(1, 2), static_cast<double>(take.frames()) / kRate);
  EXPECT_TRUE(playsLoop(out, take));
}

TEST_F(FxLooper, OverdubAddsToTheLoopAndStopPlayAndClearWork) {
  ASSERT_NE(looper, nullptr);
  const audio a = phrase(80.0 * kBlock / kRate, 220);
  const audio b = phrase(80.0 * kBlock / kRate, 555);
  record(a);
  // Overdub one whole pass of b, then back to playing.
  const audio during = chain.process(b, kRecord | kOverdub, kBlock);
  EXPECT_EQ(chain.slider(1, 1), kOverdubbing);
  audio sum = a;
  for (size_t i = 0; i < sum.frames(); i++) {
    sum.l[i] += b.l[i];
    sum.r[i] += b.r[i];
  }
  // Heard while overdubbing: the loop as it was, plus the input.
  EXPECT_TRUE(playsLoop(during, sum));
  const audio after = chain.process(silent(2 * a.frames()), kOverdub, kBlock);
  EXPECT_EQ(chain.slider(1, 1), kPlaying);
  EXPECT_TRUE(playsLoop(after, sum));
  // Stop: silence; play: from the start again.
  const audio stopped = chain.process(silent(a.frames() / 2), kPlay, kBlock);
  EXPECT_EQ(chain.slider(1, 1), kStopped);
  EXPECT_EQ(fx::peak(stopped.l), 0);
  const audio again = chain.process(silent(a.frames()), kPlay, kBlock);
  EXPECT_TRUE(playsLoop(again, sum));
  // Clear: silence and an empty looper.
  const audio cleared = chain.process(silent(a.frames()), kClear, kBlock);
  EXPECT_EQ(chain.slider(1, 1), kEmpty);
  EXPECT_EQ(chain.slider(1, 2), 0);
  EXPECT_EQ(fx::peak(cleared.l), 0);
  EXPECT_EQ(fx::peak(cleared.r), 0);
}

TEST_F(FxLooper, LoopLevelScalesThePlayback) {
  ASSERT_NE(looper, nullptr);
  const audio a = phrase(40.0 * kBlock / kRate, 440);
  record(a);
  chain.setSlider(1, 3, -6);
  const audio out = chain.process(silent(a.frames()), kRecord, kBlock);  // closes the loop
  EXPECT_NEAR(fx::dB(fx::rms(out.l) / fx::rms(a.l)), -6, 0.001);
}

TEST_F(FxLooper, LoopTravelsThroughAPresetStateFile) {
  ASSERT_NE(looper, nullptr);
  filesTest::scratchDir root;
  std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/effects", root.path("effects"));
  const audio take = phrase(60.0 * kBlock / kRate, 261.6);
  record(take);
  chain.process(silent(kBlock * 10), kRecord, kBlock);
  std::filesystem::create_directory(root.path("presets"));
  chain.host().presetsDir = root.path("presets");
  ASSERT_TRUE(presetSave(&chain.host(), 0, 1, 1, "looper test"));
  ASSERT_TRUE(std::filesystem::file_size(root.path("presets/A/01_0")) >= take.frames() * 8);
  // A fresh program plays the stored loop from its start.
  fx::renderSetup setup;
  setup.root = root.dir();
  setup.preset = "A1";
  fx::rendered r = fx::render(silent(take.frames() * 2 + 100), {}, setup);
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_NE(r.messages.find("Loaded preset A1"), std::string::npos) << r.messages;
  EXPECT_TRUE(playsLoop(r.out, take));
}

}  // namespace
