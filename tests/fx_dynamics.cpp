// Dynamics through -render: the compressor's steady-state gain, the
// limiter's ceiling on loud drum-like hits, the gate's silence after its
// release.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

// Output level of a steady sine after the compressor has settled, in dB
// relative to the input's.
double compressedBy(double inputDb, const std::vector<double>& sliders, double hz = 1000) {
  const int rate = 48000;
  const double amp = std::pow(10.0, inputDb / 20);
  const audio in = fx::sine(rate, 1.5, hz, amp);
  fx::rendered r = fx::render(in, fx::fxArgs("compressor", sliders));
  EXPECT_TRUE(r.ok) << r.messages;
  const size_t settled = static_cast<size_t>(rate);
  return fx::dB(fx::toneAmplitude(r.out.l, rate, hz, settled) / amp);
}

TEST(FxDynamics, CompressorSteadyStateGainReduction) {
  const struct {
    double input, threshold, ratio, knee, makeup, hz;
    double change;  // expected output level minus input level, dB
  } cases[] = {
      {-10, -30, 4, 6, 0, 1000, -15},   // 20 dB over at 4:1 leaves 5 dB over
      {0, -20, 4, 0, 0, 1000, -15},     // the same with a hard knee
      {-10, -30, 2, 6, 0, 1000, -10},
      {-10, -30, 4, 6, 0, 100, -15},    // a low tone: the detector still holds
      {-10, -30, 20, 6, 0, 1000, -19},
      {-10, -30, 4, 6, 6, 1000, -9},    // make-up gain on top
      {-40, -20, 4, 6, 0, 1000, 0},     // below the knee: untouched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " dBFS, threshold " << c.threshold << ", ratio " << c.ratio
                                    << ", knee " << c.knee << ", " << c.hz << " Hz");
    EXPECT_NEAR(compressedBy(c.input, {c.threshold, c.ratio, 10, 100, c.knee, c.makeup}, c.hz), c.change, 0.5);
  }
}

TEST(FxDynamics, CompressorKneeIsSmooth) {
  // At the threshold with a 12 dB knee the gain computer is on its
  // parabola: (1/ratio - 1) (knee/2)^2 / (2 knee), -1.125 dB at 4:1, where
  // a hard knee would do nothing yet.
  EXPECT_NEAR(compressedBy(-20, {-20, 4, 10, 100, 12, 0}), -1.125, 0.3);
}

// Drum-like hits: noise bursts with a sharp attack and an exponential
// decay, on a decaying low sine "kick", far above full scale.
audio drums(int rate) {
  audio a = fx::silence(rate, 2.0);
  const audio hiss = fx::noise(rate, 2.0, 1.0, 21);
  for (int hit = 0; hit < 8; hit++) {
    const size_t at = static_cast<size_t>(hit * 0.25 * rate);
    const double level = 1.5 + hit % 3 * 1.5;  // up to +13 dBFS
    for (size_t i = at; i < a.frames(); i++) {
      const double t = static_cast<double>(i - at) / rate;
      const double env = level * std::exp(-t / 0.05);
      const double kick = std::sin(2 * M_PI * 55 * t) * std::exp(-t / 0.12);
      a.l[i] += static_cast<float>(env * hiss.l[i] + level * kick);
      a.r[i] += static_cast<float>(env * hiss.r[i] - 0.7 * level * kick);
    }
  }
  return a;
}

TEST(FxDynamics, LimiterNeverPassesTheCeiling) {
  const struct {
    int rate;
    double inputGain, ceiling, lookahead, release;
  } cases[] = {
      {48000, 0, -1, 5, 100}, {48000, 12, -0.1, 1, 50}, {44100, 6, -6, 20, 500}, {96000, 24, -3, 2, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, +" << c.inputGain << " dB into " << c.ceiling << " dBFS, "
                                    << c.lookahead << " ms");
    const audio in = drums(c.rate);
    fx::rendered r = fx::render(in, fx::fxArgs("limiter", {c.inputGain, c.ceiling, c.lookahead, c.release}));
    ASSERT_TRUE(r.ok) << r.messages;
    const double ceiling = std::pow(10.0, c.ceiling / 20);
    const double top = std::max(fx::peak(r.out.l), fx::peak(r.out.r));
    EXPECT_LE(top, ceiling);
    // It limits rather than just turning everything down.
    EXPECT_GT(top, ceiling * std::pow(10.0, -1.0 / 20));
  }
}

TEST(FxDynamics, LimiterPassesAQuietSignalUnchangedButDelayed) {
  const int rate = 48000;
  const audio in = fx::noise(rate, 0.5, 0.5, 4);
  for (double lookahead : {1.0, 5.0, 20.0}) {
    SCOPED_TRACE(lookahead);
    fx::rendered r = fx::render(in, fx::fxArgs("limiter", {0, -1, lookahead, 100}));
    ASSERT_TRUE(r.ok) << r.messages;
    // The delay is whatever lag makes the output the input again.
    size_t lag = 0;
    while (lag < 2000 && r.out.l[lag] == 0) lag++;
    ASSERT_LT(lag, static_cast<size_t>(lookahead * rate / 1000) + 1);
    bool same = true;
    for (size_t i = 0; i + lag < in.frames(); i++)
      same = same && r.out.l[i + lag] == in.l[i] && r.out.r[i + lag] == in.r[i];
    EXPECT_TRUE(same) << "lag " << lag;
  }
}

TEST(FxDynamics, GateSilencesNoiseAfterItsReleaseAndPassesTheSignal) {
  for (int rate : {44100, 48000, 96000}) {
    SCOPED_TRACE(rate);
    // A -20 dBFS tone, then hiss (-66 dB RMS, peaks at -61 dBFS) under the
    // -50 dBFS threshold,
    // then the tone again.
    audio in = fx::sine(rate, 0.5, 440, 0.1);
    in.append(fx::noise(rate, 1.0, 0.0005 * std::sqrt(3.0), 9));
    in.append(fx::sine(rate, 0.5, 440, 0.1));
    const double hold = 50, release = 100;
    fx::rendered r = fx::render(in, fx::fxArgs("gate", {-50, hold, release, 1, -100}));
    ASSERT_TRUE(r.ok) << r.messages;
    const auto at = [&](double seconds) { return static_cast<size_t>(seconds * rate); };
    // Open: the tone passes untouched once the attack is over.
    bool same = true;
    for (size_t i = at(0.05); i < at(0.5); i++) same = same && r.out.l[i] == in.l[i];
    EXPECT_TRUE(same);
    // Hold, then release; the detector needs a moment to fall too.
    const size_t closed = at(0.5 + (hold + release + 100) / 1000);
    EXPECT_LT(fx::dB(std::max(fx::peak(r.out.l, closed, at(1.5)), 1e-30)), -80);
    EXPECT_LT(fx::dB(std::max(fx::peak(r.out.r, closed, at(1.5)), 1e-30)), -80);
    // And it opens again for the tone.
    EXPECT_NEAR(fx::dB(fx::toneAmplitude(r.out.l, rate, 440, at(1.6), at(2.0)) / 0.1), 0, 0.01);
  }
}

}  // namespace
