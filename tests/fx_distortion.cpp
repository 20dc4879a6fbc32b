// Distortion through -render: the overdrive's output stays bounded and
// free of DC however hard it is driven, its asymmetry makes even harmonics
// and its tone control is a low-pass; the bit crusher's output sits on the
// grid of its word length and changes at its sample rate.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/fx_support.h"

namespace {

using fx::audio;

audio renderOk(const audio& in, const std::string& effect, const std::vector<double>& sliders) {
  fx::rendered r = fx::render(in, fx::fxArgs(effect, sliders));
  EXPECT_TRUE(r.ok) << effect << ": " << r.messages;
  return r.out;
}

TEST(FxDistortion, OverdriveOutputIsBoundedHoweverLoudTheInput) {
  const int rate = 48000;
  // A 0 dBFS square, then a sine at +20 dBFS (a float file can hold it).
  audio in = fx::square(rate, 0.5, 110, 1.0);
  in.append(fx::sine(rate, 0.5, 220, 10.0));
  double top = 0;
  for (double drive : {0.0, 20.0, 40.0}) {
    for (double asym : {0.0, 100.0}) {
      const audio out = renderOk(in, "overdrive", {drive, 12000, asym, 0});
      top = std::max({top, fx::peak(out.l), fx::peak(out.r)});
      EXPECT_TRUE(fx::allFinite(out));
    }
  }
  // tanh never passes 1; with the asymmetry's shift it stays below 2, and
  // the DC and tone filters add only a little overshoot.
  EXPECT_LT(top, 2.0);
  EXPECT_GT(top, 0.5);
}

TEST(FxDistortion, OverdriveIsFreeOfDcAndItsAsymmetryMakesEvenHarmonics) {
  const int rate = 48000;
  const audio in = fx::sine(rate, 2.0, 100, 0.5);
  const size_t settled = static_cast<size_t>(rate);
  for (double asym : {0.0, 50.0, 100.0}) {
    SCOPED_TRACE(asym);
    const audio out = renderOk(in, "overdrive", {24, 12000, asym, 0});
    EXPECT_LT(std::fabs(fx::mean(out.l, settled)), 1e-4);
    EXPECT_LT(std::fabs(fx::mean(out.r, settled)), 1e-4);
    const double h1 = fx::toneAmplitude(out.l, rate, 100, settled);
    const double h2 = fx::toneAmplitude(out.l, rate, 200, settled);
    const double h3 = fx::toneAmplitude(out.l, rate, 300, settled);
    EXPECT_GT(fx::dB(h3 / h1), -20) << "clipping makes odd harmonics";
    if (asym == 0) {
      EXPECT_LT(fx::dB(h2 / h1), -80);
    } else {
      EXPECT_GT(fx::dB(h2 / h1), -40);
    }
  }
}

TEST(FxDistortion, OverdriveToneIsALowPassThreeDecibelsDownAtItsCorner) {
  // At -40 dBFS with no drive the curve is a straight line, so only the
  // filters shape the level.
  const int rate = 48000;
  for (double tone : {1000.0, 4000.0}) {
    SCOPED_TRACE(tone);
    audio in = fx::sine(rate, 1.0, 200, 0.01);
    const audio hi = fx::sine(rate, 1.0, tone, 0.01);
    for (size_t i = 0; i < in.frames(); i++) in.l[i] = in.r[i] = in.l[i] + hi.l[i];
    const audio out = renderOk(in, "overdrive", {0, tone, 0, 0});
    const double low = fx::toneAmplitude(out.l, rate, 200, rate / 2);
    const double corner = fx::toneAmplitude(out.l, rate, tone, rate / 2);
    EXPECT_NEAR(fx::dB(corner / low), -3.01, 0.3);
  }
}

TEST(FxDistortion, BitCrusherQuantisesToItsWordLength) {
  const int rate = 48000;
  const audio in = fx::noise(rate, 0.5, 1.0, 2);
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const audio out = renderOk(in, "bitcrusher", {static_cast<double>(bits), static_cast<double>(rate)});
    const double step = 2.0 / std::pow(2.0, bits);
    std::set<float> levels(out.l.begin(), out.l.end());
    levels.insert(out.r.begin(), out.r.end());
    EXPECT_LE(levels.size(), static_cast<size_t>(1) << bits);
    EXPECT_GE(levels.size(), (static_cast<size_t>(1) << bits) / 2);
    for (float v : levels) {
      EXPECT_EQ(std::remainder(v, step), 0) << v;
      EXPECT_GE(v, -1.0f);
      EXPECT_LT(v, 1.0f);
    }
  }
  // At 24 bits the steps are finer than the error of a 32-bit float.
  const audio fine = renderOk(in, "bitcrusher", {24, static_cast<double>(rate)});
  double worst = 0;
  for (size_t i = 0; i < in.frames(); i++) worst = std::max(worst, std::fabs(static_cast<double>(fine.l[i]) - in.l[i]));
  EXPECT_LE(worst, std::pow(2.0, -24) * 1.0001);
}

TEST(FxDistortion, BitCrusherHoldsSamplesAtItsRate) {
  for (int rate : {44100, 48000, 96000}) {
    for (double target : {1000.0, 8000.0, 11025.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz into " << target << " Hz");
      const audio in = fx::noise(rate, 1.0, 0.9, 8);
      const audio out = renderOk(in, "bitcrusher", {16, target});
      size_t changes = 0;
      for (size_t i = 1; i < out.frames(); i++) changes += out.l[i] != out.l[i - 1];
      EXPECT_NEAR(static_cast<double>(changes), target * out.frames() / rate, target * 0.01);
    }
  }
}

}  // namespace
