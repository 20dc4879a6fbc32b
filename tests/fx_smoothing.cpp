// Slider moves in the real core: a slider that jumps between two blocks,
// as a key press, a footboard knob or a MIDI controller makes it, must
// glide inside the effect instead of leaving a step (zipper noise) in the
// output. The measure is the largest second difference of the output,
// which a step or a kink raises far above that of a smooth signal: within
// 50 ms of the change it may be at most three times the largest found
// where the output is steady, before and after the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

constexpr int kRate = 48000, kBlock = 256;
// The change falls on a block boundary 1.5 s in; steady state is measured
// over half a second before it and over the half second that ends the
// run, one second after it.
constexpr size_t kChangeAt = 282 * kBlock;
constexpr size_t kHalf = kRate / 2, kNear = kRate / 20;

struct jumpResult {
  double nearChange = 0, steady = 0;
};

// Zipper measure of an output in which a slider moved at kChangeAt.
jumpResult measureJump(const audio& out) {
  jumpResult r;
  r.nearChange = fx::largestSecondDifference(out, kChangeAt, kChangeAt + kNear);
  r.steady = std::max(fx::largestSecondDifference(out, kChangeAt - kHalf, kChangeAt),
                      fx::largestSecondDifference(out, out.frames() - kHalf, out.frames()));
  return r;
}

struct sliderJump {
  const char* effect;
  std::vector<double> start;  // slider values from slider 1; NaN: the default
  int slider;
  double to;
  // The looper's first frames recorded as a loop (trigger 1 at the start
  // and again at the end), which then plays along with the input.
  size_t loopFrames = 0;
};

// A 220 Hz sine at half scale through the effect; the slider jumps at
// kChangeAt.
audio renderJump(const sliderJump& j) {
  fx::liveChain chain(kRate);
  if (!chain.add(j.effect)) return {};
  for (size_t k = 0; k < j.start.size(); k++)
    if (!std::isnan(j.start[k])) chain.setSlider(1, static_cast<int>(k) + 1, j.start[k]);
  const audio in = fx::sine(kRate, static_cast<double>(kChangeAt + 2 * kHalf) / kRate, 220, 0.5);
  audio out;
  if (j.loopFrames) {
    constexpr int kRecord = 1 << 1;
    out = chain.process(in.slice(0, j.loopFrames), kRecord, kBlock);
    out.append(chain.process(in.slice(j.loopFrames, kChangeAt), kRecord, kBlock));
  } else {
    out = chain.process(in.slice(0, kChangeAt), 0, kBlock);
  }
  chain.setSlider(1, j.slider, j.to);
  out.append(chain.process(in.slice(kChangeAt, in.frames()), 0, kBlock));
  return out;
}

const double kDefault = NAN;

// Not here: the bit crusher, whose output is a staircase with steps far
// larger than any a slider could leave, and the tuner, whose sliders that
// act on the sound are switches.
const sliderJump kJumps[] = {
    {"gain", {0}, 1, -12},
    {"gain", {-12}, 1, 6},
    {"pan", {0}, 1, 80},
    {"tonegen", {0, 220, -18, 1}, 3, -6},
    {"dcblock", {10}, 1, 100},
    {"filter", {0, 1000, 0.707}, 2, 250},
    {"filter", {0, 300, 0.707}, 3, 8},
    {"filter", {1, 1000, 0.707, 0, 100}, 5, 0},
    {"filter", {0, 1000, 0.707, 0}, 4, -18},
    {"eq", {kDefault, kDefault, 220, 0}, 4, 12},
    {"eq", {100, 0}, 2, -18},
    {"eq", {kDefault, kDefault, 1000, 12}, 3, 250},
    {"eq", {kDefault, kDefault, kDefault, kDefault, kDefault, kDefault, kDefault, 0}, 8, -12},
    {"compressor", {-20, 4, 0.5}, 1, -40},
    {"compressor", {-20, 4, 0.5}, 2, 20},
    {"compressor", {-20, 4, 10, 100, 6, 0}, 6, 12},
    {"compressor", {-20, 4, 10, 100, 6, 0, 100}, 7, 30},
    {"limiter", {0}, 1, 12},
    {"limiter", {6, -1}, 2, -12},
    {"limiter", {0, -1, 5}, 3, 12},
    {"gate", {0, 50, 100, 1, -100}, 5, -20},
    {"overdrive", {0}, 1, 6},
    {"overdrive", {12, 3000}, 2, 600},
    {"overdrive", {12, 3000, 0}, 3, 60},
    {"overdrive", {12, 3000, 0, -6}, 4, 6},
    {"overdrive", {12, 3000, 0, -6, 100}, 5, 20},
    {"echo", {300}, 1, 450},
    {"echo", {20, 40}, 2, 90},
    {"echo", {20, 40, 0}, 3, 80},
    {"echo", {300, 40, 0, 30}, 4, 90},
    {"pingpong", {375}, 1, 250},
    {"pingpong", {375, 50, 20, 35}, 4, 100},
    {"chorus", {0.8, 3, 15}, 3, 25},
    {"chorus", {0.8, 3, 15}, 2, 8},
    {"chorus", {0.8, 3, 15, 0}, 4, 180},
    {"chorus", {0.8, 3, 15, 90, 50}, 5, 100},
    {"flanger", {0.25, 2, 0.5}, 3, 3},
    {"flanger", {0.25, 2, 0.5, 50}, 4, -50},
    {"flanger", {0.25, 2, 0.5, 50}, 2, 5},
    {"phaser", {0.5, 200}, 2, 800},
    {"phaser", {0.5, 200, 3000, 4, 30}, 5, 80},
    {"phaser", {0.5, 200, 3000, 4, 30, 90, 50}, 7, 100},
    {"tremolo", {5, 50}, 2, 100},
    {"tremolo", {5, 50, 0, 0, 0}, 5, 180},
    {"tremolo", {5, 50, 0, 1}, 2, 10},
    {"reverb", {2, 20}, 2, 150},
    {"reverb", {2, 20, 50}, 3, 100},
    {"reverb", {2}, 1, 0.5},
    {"reverb", {2, 20, 50, 30}, 4, 90},
    {"reverb", {2, 20, 50, 30, 25}, 5, 80},
    {"convolver", {kDefault, 30}, 2, 80},
    {"convolver", {kDefault, 30, 0}, 3, -12},
    {"pitchshift", {12}, 1, 7},
    {"pitchshift", {12, 0, 60}, 3, 120},
    {"pitchshift", {12, 0, 60, 100}, 4, 40},
    // Eleven periods of the sine: the loop plays on in phase with the input.
    {"looper", {}, 3, -12, 2400},
};

TEST(FxSmoothing, SliderJumpsLeaveNoStep) {
  for (const sliderJump& j : kJumps) {
    SCOPED_TRACE(testing::Message() << j.effect << " slider " << j.slider << " to " << j.to);
    const audio out = renderJump(j);
    ASSERT_EQ(out.frames(), kChangeAt + 2 * kHalf);
    ASSERT_TRUE(fx::allFinite(out));
    const jumpResult r = measureJump(out);
    ASSERT_GT(r.steady, 0);
    EXPECT_LE(r.nearChange, 3 * r.steady) << "near the change " << r.nearChange << ", steady " << r.steady
                                          << ", ratio " << r.nearChange / r.steady;
  }
}

// The glide must not show where nothing moved: a value set before the
// first block (a preset, a render's sliders) holds from the first sample,
// and a glide ends exactly on its target, so that the output is then bit
// for bit what the effect gives when set there from the start.
TEST(FxSmoothing, GlideStartsAndEndsOnItsTarget) {
  const audio in = fx::sine(kRate, static_cast<double>(kChangeAt + 2 * kHalf) / kRate, 220, 0.5);
  const double factor = std::pow(10.0, -12 / 20.0);

  fx::liveChain fixed(kRate);
  ASSERT_TRUE(fixed.add("gain"));
  fixed.setSlider(1, 1, -12);
  const audio steady = fixed.process(in, 0, kBlock);
  for (size_t i = 0; i < in.frames(); i++) ASSERT_NEAR(steady.l[i], in.l[i] * factor, 1e-7) << "frame " << i;

  fx::liveChain moved(kRate);
  ASSERT_TRUE(moved.add("gain"));
  audio out = moved.process(in.slice(0, kChangeAt), 0, kBlock);
  EXPECT_EQ(out.l, in.slice(0, kChangeAt).l);
  moved.setSlider(1, 1, -12);
  out.append(moved.process(in.slice(kChangeAt, in.frames()), 0, kBlock));
  // Mid-glide the factor lies between the two.
  const size_t mid = kChangeAt + kRate / 100;
  EXPECT_GT(std::abs(out.l[mid]), std::abs(steady.l[mid]) + 1e-3);
  EXPECT_LT(std::abs(out.l[mid]), std::abs(in.l[mid]) - 1e-3);
  const size_t landed = kChangeAt + kNear;
  const audio after = out.slice(landed, out.frames()), expected = steady.slice(landed, steady.frames());
  EXPECT_EQ(after.l, expected.l);
  EXPECT_EQ(after.r, expected.r);
}

}  // namespace
