// Utility effects measured on what -render gives back: gain, pan (with
// phase invert and mono sum), the test tone and noise generator, the DC
// blocker.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

audio renderOk(const audio& in, const std::string& effect, const std::vector<double>& sliders) {
  fx::rendered r = fx::render(in, fx::fxArgs(effect, sliders));
  EXPECT_TRUE(r.ok) << effect << ": " << r.messages;
  EXPECT_EQ(r.out.frames(), in.frames());
  return r.out;
}

TEST(FxUtility, GainScalesByTheSetDecibels) {
  const audio in = fx::noise(48000, 0.3, 0.2, 11);
  for (double db : {-24.0, -6.0, 0.0, 5.5, 24.0}) {
    const audio out = renderOk(in, "gain", {db});
    EXPECT_NEAR(fx::dB(fx::rms(out.l) / fx::rms(in.l)), db, 0.01) << db;
    EXPECT_NEAR(fx::dB(fx::rms(out.r) / fx::rms(in.r)), db, 0.01) << db;
  }
}

TEST(FxUtility, PanKeepsThePowerAndAHardPanSilencesTheOtherSide) {
  const audio in = fx::sine(48000, 0.3, 500, 0.5);
  const double level = fx::rms(in.l);
  const struct {
    double pan;
    bool leftSilent, rightSilent;
  } cases[] = {{-100, false, true}, {-50, false, false}, {0, false, false}, {30, false, false}, {100, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    const audio out = renderOk(in, "pan", {c.pan});
    const double gl = fx::rms(out.l) / level, gr = fx::rms(out.r) / level;
    // Constant power, normalised to unity per side at the centre.
    EXPECT_NEAR(10 * std::log10((gl * gl + gr * gr) / 2), 0, 0.01);
    if (c.leftSilent) {
      EXPECT_EQ(fx::peak(out.l), 0);
    }
    if (c.rightSilent) {
      EXPECT_EQ(fx::peak(out.r), 0);
    }
    if (c.pan == 0) {
      EXPECT_NEAR(fx::dB(gl), 0, 0.001);
    }
  }
}

TEST(FxUtility, PhaseInvertAndMonoSum) {
  audio in = fx::noise(48000, 0.2, 0.4, 5);
  const struct {
    double invert, mono;
    double ll, lr, rl, rr;  // out.l = ll in.l + lr in.r, out.r = rl in.l + rr in.r
  } cases[] = {
      {1, 0, -1, 0, 0, 1}, {2, 0, 1, 0, 0, -1}, {3, 0, -1, 0, 0, -1}, {0, 1, 0.5, 0.5, 0.5, 0.5}, {1, 1, -0.5, 0.5, -0.5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "invert " << c.invert << " mono " << c.mono);
    const audio out = renderOk(in, "pan", {0, c.invert, c.mono});
    double worst = 0;
    for (size_t i = 0; i < in.frames(); i++) {
      worst = std::max(worst, std::fabs(out.l[i] - (c.ll * in.l[i] + c.lr * in.r[i])));
      worst = std::max(worst, std::fabs(out.r[i] - (c.rl * in.l[i] + c.rr * in.r[i])));
    }
    EXPECT_LT(worst, 1e-7);
  }
}

TEST(FxUtility, ToneGeneratorSineHasTheSetLevelAndFrequency) {
  for (int rate : {44100, 48000, 96000}) {
    for (double hz : {100.0, 1000.0, 15000.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << hz << " Hz tone");
      const audio out = renderOk(fx::silence(rate, 0.5), "tonegen", {0, hz, -6});
      EXPECT_NEAR(fx::dB(fx::toneAmplitude(out.l, rate, hz)), -6, 0.01);
      EXPECT_NEAR(fx::dominantFrequency(out.l, rate), hz, hz * 0.0005);
      EXPECT_EQ(out.l, out.r);
    }
  }
}

TEST(FxUtility, NoiseHasTheSetLevelAndPinkNoiseFallsThreeDecibelsPerOctave) {
  // The level of a sine with the same RMS: -12 dBFS peak is 0.251 / sqrt(2).
  const double want = std::pow(10.0, -12.0 / 20) / std::sqrt(2.0);
  for (int rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    const audio silent = fx::silence(rate, 3);
    const audio white = renderOk(silent, "tonegen", {2, 1000, -12});
    EXPECT_NEAR(fx::dB(fx::rms(white.l) / want), 0, 0.1);
    const audio pink = renderOk(silent, "tonegen", {1, 1000, -12});
    EXPECT_NEAR(fx::dB(fx::rms(pink.l) / want), 0, 0.5);
    // -3 dB per octave in power per hertz is the same power in every
    // octave band: compare bands from two to seven octaves above 100 Hz
    // (up to 16 kHz; the last kilohertz below 22.05 kHz is squeezed).
    const double b0 = fx::bandPower(pink.l, rate, 100, 200);
    for (double lo : {400.0, 1100.0, 1600.0, 3000.0, 6400.0, 8000.0})
      EXPECT_NEAR(10 * std::log10(fx::bandPower(pink.l, rate, lo, 2 * lo) / b0), 0, 1.0) << lo;
    // White noise has the same power per hertz: an octave band six octaves
    // up holds 64 times as much.
    const double w0 = fx::bandPower(white.l, rate, 100, 200), w6 = fx::bandPower(white.l, rate, 6400, 12800);
    EXPECT_NEAR(10 * std::log10(w6 / w0), 10 * std::log10(64.0), 1.0);
  }
}

TEST(FxUtility, ToneGeneratorAddsToTheInputWhenAsked) {
  const audio in = fx::sine(48000, 0.4, 300, 0.25);
  const audio out = renderOk(in, "tonegen", {0, 2000, -20, 1});
  EXPECT_NEAR(fx::toneAmplitude(out.l, 48000, 300), 0.25, 1e-6);
  EXPECT_NEAR(fx::dB(fx::toneAmplitude(out.l, 48000, 2000)), -20, 0.01);
}

TEST(FxUtility, DcBlockerRemovesAnOffsetAndPassesTheBand) {
  for (int rate : {44100, 96000}) {
    SCOPED_TRACE(rate);
    audio in = fx::sine(rate, 2, 1000, 0.3);
    for (size_t i = 0; i < in.frames(); i++) {
      in.l[i] += 0.4f;
      in.r[i] -= 0.2f;
    }
    const audio out = renderOk(in, "dcblock", {10});
    const size_t settled = in.frames() / 2;
    EXPECT_LT(std::fabs(fx::mean(out.l, settled)), 1e-4);
    EXPECT_LT(std::fabs(fx::mean(out.r, settled)), 1e-4);
    EXPECT_NEAR(fx::dB(fx::toneAmplitude(out.l, rate, 1000, settled) / 0.3), 0, 0.01);
  }
}

}  // namespace
