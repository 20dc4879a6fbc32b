// What every shipped effect owes the user, checked on each effect found
// below effects/: it loads without a message and with a description, its
// sliders carry units or value names and start inside their ranges; no
// setting makes NaN or infinity out of silence, full-scale noise or a
// 0 dBFS square at 44.1, 48 or 96 kHz; bypassed (or at mix 0) it leaves
// the input bit for bit; and both back ends render it identically.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/effectInstance.h"
#include "tests/fx_support.h"

namespace {

using fx::audio;

// A slider's name and range, read by loading the effect into a host.
struct sliderInfo {
  int index;  // 1..8
  std::string name;
  double min, max, value;
  bool named, file;
};

std::vector<sliderInfo> slidersOf(const std::string& effect) {
  fx::liveChain chain;
  std::vector<sliderInfo> out;
  effectInstance* e = chain.add(effect);
  if (!e) return out;
  for (int k = 0; k < 8; k++) {
    const sliderDef& s = e->sliders[k];
    if (s.description.empty()) continue;
    out.push_back({k + 1, s.description, s.min, s.max, s.variable ? *s.variable : NAN, !s.valueNames.empty(),
                   s.isFileSlider != 0});
  }
  return out;
}

// Silence, full-scale noise, a 0 dBFS square at 100 Hz, silence again.
audio hardInput(int rate) {
  audio a = fx::silence(rate, 0.2);
  a.append(fx::noise(rate, 0.4, 1.0, 7));
  a.append(fx::square(rate, 0.4, 100, 1.0));
  a.append(fx::silence(rate, 0.3));
  return a;
}

// Noise and a tone, the input of the bit-exactness checks.
audio mixedInput(int rate) {
  audio a = fx::noise(rate, 0.3, 0.5, 3);
  audio s = fx::sine(rate, 0.3, 440, 0.3);
  for (size_t i = 0; i < a.frames(); i++) {
    a.l[i] += s.l[i];
    a.r[i] -= s.r[i];
  }
  return a;
}

bool sameBits(const audio& a, const audio& b) { return a.l == b.l && a.r == b.r; }

class EveryEffect : public testing::TestWithParam<std::string> {};

TEST_P(EveryEffect, LoadsWithADescriptionAndSlidersWithUnitsInRange) {
  fx::liveChain chain;
  effectInstance* e = chain.add(GetParam());
  ASSERT_NE(e, nullptr);
  EXPECT_GT(e->description.size(), 10u);
  const std::vector<sliderInfo> sliders = slidersOf(GetParam());
  EXPECT_FALSE(sliders.empty());
  for (const sliderInfo& s : sliders) {
    SCOPED_TRACE(s.name);
    if (s.file) continue;
    // A number has its unit in parentheses; a mode names its values.
    EXPECT_TRUE(s.named || (s.name.find('(') != std::string::npos && s.name.back() == ')'));
    EXPECT_LT(s.min, s.max);
    EXPECT_GE(s.value, s.min);
    EXPECT_LE(s.value, s.max);
    // One name for every whole value of the range.
    if (s.named) {
      EXPECT_EQ(static_cast<double>(e->sliders[s.index - 1].valueNames.size()), s.max - s.min + 1);
    }
  }
}

TEST_P(EveryEffect, StaysFiniteAtEveryRateAndExtremeSetting) {
  const std::vector<sliderInfo> sliders = slidersOf(GetParam());
  // Defaults, every slider at its minimum, every slider at its maximum.
  std::vector<std::vector<double>> settings(3, std::vector<double>(8, NAN));
  for (const sliderInfo& s : sliders) {
    if (s.file) continue;
    settings[1][s.index - 1] = s.min;
    settings[2][s.index - 1] = s.max;
  }
  for (int rate : {44100, 48000, 96000}) {
    const audio in = hardInput(rate);
    for (size_t k = 0; k < settings.size(); k++) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, setting " << k);
      fx::rendered r = fx::render(in, fx::fxArgs(GetParam(), settings[k]));
      ASSERT_TRUE(r.ok) << r.messages;
      EXPECT_EQ(r.messages, "");
      ASSERT_EQ(r.out.frames(), in.frames());
      EXPECT_TRUE(fx::allFinite(r.out));
    }
  }
}

TEST_P(EveryEffect, BypassedOrAtMixZeroLeavesTheInputBitForBit) {
  const audio in = mixedInput(48000);
  fx::rendered bypassed = fx::render(in, {"-fx", GetParam() + ":b"});
  ASSERT_TRUE(bypassed.ok) << bypassed.messages;
  EXPECT_TRUE(sameBits(bypassed.out, in));
  for (const sliderInfo& s : slidersOf(GetParam())) {
    if (s.name.rfind("Mix", 0) != 0) continue;
    std::vector<double> values(8, NAN);
    values[s.index - 1] = 0;
    fx::rendered dry = fx::render(in, fx::fxArgs(GetParam(), values));
    ASSERT_TRUE(dry.ok) << dry.messages;
    EXPECT_TRUE(sameBits(dry.out, in)) << "at mix 0";
  }
}

TEST_P(EveryEffect, NativeAndPortableBackEndsAgreeBitForBit) {
  audio in = mixedInput(48000);
  in.append(fx::square(48000, 0.1, 200, 0.9));
  fx::renderSetup nativeSetup, portableSetup;
  nativeSetup.backend = "native";
  portableSetup.backend = "portable";
  fx::rendered native = fx::render(in, fx::fxArgs(GetParam()), nativeSetup);
  fx::rendered portable = fx::render(in, fx::fxArgs(GetParam()), portableSetup);
  ASSERT_TRUE(native.ok) << native.messages;
  ASSERT_TRUE(portable.ok) << portable.messages;
  EXPECT_TRUE(sameBits(native.out, portable.out));
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryEffect, testing::ValuesIn(fx::shippedEffects()), testName);

// Effects without a mix slider at their neutral setting: the same bits out.
TEST(FxNeutral, NeutralSettingsLeaveTheInputBitForBit) {
  const struct {
    const char* effect;
    std::vector<double> sliders;
  } cases[] = {
      {"gain", {0}},
      {"pan", {0, 0, 0}},
      {"tremolo", {5, 0}},
      {"eq", {100, 0, 1000, 0, 1, 8000, 0, 0}},
  };
  const audio in = mixedInput(48000);
  for (const auto& c : cases) {
    fx::rendered r = fx::render(in, fx::fxArgs(c.effect, c.sliders));
    ASSERT_TRUE(r.ok) << c.effect << ": " << r.messages;
    EXPECT_TRUE(sameBits(r.out, in)) << c.effect;
  }
}

TEST(FxLibrary, HasAtLeastEighteenEffectsInFoldersByKind) {
  const std::vector<std::string> all = fx::shippedEffects();
  EXPECT_GE(all.size(), 18u);
  for (const char* kind : {"utility/", "filters/", "dynamics/", "distortion/", "delay/", "modulation/", "reverb/",
                           "pitch/", "looper/"}) {
    bool found = false;
    for (const std::string& e : all) found = found || e.rfind(kind, 0) == 0;
    EXPECT_TRUE(found) << kind;
  }
  // Every effect is found by its name alone, so no two may share one.
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++)
      EXPECT_NE(all[i].substr(all[i].rfind('/') + 1), all[j].substr(all[j].rfind('/') + 1));
}

}  // namespace
