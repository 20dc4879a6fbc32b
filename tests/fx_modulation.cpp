// Modulation effects through -render. Chorus and flanger: the delay of the
// wet signal, tracked from the zero crossings of a low tone, swings
// between the set limits at the set rate. Phaser: a notch sweeps over a
// fixed tone at the set rate. Tremolo and auto-pan: the envelope of a tone
// has the set period and depth, and auto-pan keeps the power.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

struct curve {
  std::vector<double> t, v;  // seconds, value
};

// The delay (ms) of a wet-only modulated delay line fed with a sine of f0
// that starts at phase 0: an output crossing at t belongs to the input
// crossing one delay earlier, and the input crosses at whole periods.
curve delayCurve(const std::vector<float>& out, int rate, double f0, size_t from) {
  curve c;
  const double period = rate / f0;
  for (double t : fx::upCrossings(out, from)) {
    const double d = t - std::floor(t / period) * period;
    c.t.push_back(t / rate);
    c.v.push_back(d * 1000 / rate);
  }
  return c;
}

// Times at which a curve rises through its mean (linearly interpolated),
// and from them the average period.
double risingPeriod(const curve& c) {
  double avg = 0;
  for (double v : c.v) avg += v;
  avg /= static_cast<double>(c.v.size());
  std::vector<double> rises;
  for (size_t i = 1; i < c.v.size(); i++)
    if (c.v[i - 1] < avg && c.v[i] >= avg)
      rises.push_back(c.t[i - 1] + (avg - c.v[i - 1]) / (c.v[i] - c.v[i - 1]) * (c.t[i] - c.t[i - 1]));
  if (rises.size() < 2) return NAN;
  return (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
}

// Amplitude of a 1 kHz carrier in successive windows of one carrier cycle.
std::vector<double> envelope(const std::vector<float>& x, int rate, double carrier) {
  const size_t w = static_cast<size_t>(std::lround(rate / carrier));
  std::vector<double> env;
  for (size_t at = 0; at + w <= x.size(); at += w) env.push_back(fx::rms(x, at, at + w) * std::sqrt(2.0));
  return env;
}

TEST(FxModulation, ChorusDelaySwingsBetweenItsLimitsAtItsRate) {
  const double f0 = 25;
  for (int rate : {44100, 48000}) {
    const struct {
      double rateHz, depth, delay;
    } cases[] = {{2, 4, 12}, {0.8, 2, 20}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, LFO " << c.rateHz << " Hz, " << c.delay << " +- " << c.depth);
      const audio in = fx::sine(rate, 6.0, f0, 0.5);
      fx::rendered r = fx::render(in, fx::fxArgs("chorus", {c.rateHz, c.depth, c.delay, 90, 100}));
      ASSERT_TRUE(r.ok) << r.messages;
      for (const std::vector<float>* side : {&r.out.l, &r.out.r}) {
        const curve d = delayCurve(*side, rate, f0, static_cast<size_t>(0.1 * rate));
        ASSERT_GT(d.v.size(), 100u);
        EXPECT_NEAR(*std::min_element(d.v.begin(), d.v.end()), c.delay - c.depth, 0.05);
        EXPECT_NEAR(*std::max_element(d.v.begin(), d.v.end()), c.delay + c.depth, 0.05);
        EXPECT_NEAR(risingPeriod(d), 1 / c.rateHz, 0.01 / c.rateHz);
      }
    }
  }
}

TEST(FxModulation, FlangerDelaySweepsFromItsMinimumUpByTheDepth) {
  const double f0 = 25;
  const int rate = 48000;
  for (double minimum : {0.5, 2.0}) {
    SCOPED_TRACE(minimum);
    const audio in = fx::sine(rate, 5.0, f0, 0.5);
    fx::rendered r = fx::render(in, fx::fxArgs("flanger", {1, 3, minimum, 0, 90, 100}));
    ASSERT_TRUE(r.ok) << r.messages;
    const curve d = delayCurve(r.out.l, rate, f0, static_cast<size_t>(0.1 * rate));
    EXPECT_NEAR(*std::min_element(d.v.begin(), d.v.end()), minimum, 0.05);
    EXPECT_NEAR(*std::max_element(d.v.begin(), d.v.end()), minimum + 3, 0.05);
    EXPECT_NEAR(risingPeriod(d), 1.0, 0.01);
  }
}

TEST(FxModulation, PhaserNotchSweepsOverAToneAtItsRate) {
  const int rate = 48000;
  for (double lfo : {0.5, 2.0}) {
    SCOPED_TRACE(lfo);
    const audio in = fx::sine(rate, 5.0, 1000, 0.5);
    fx::rendered r = fx::render(in, fx::fxArgs("phaser", {lfo, 200, 3000, 4, 0, 90, 50}));
    ASSERT_TRUE(r.ok) << r.messages;
    std::vector<double> env = envelope(r.out.l, rate, 1000);
    env.erase(env.begin(), env.begin() + 100);
    const double hi = *std::max_element(env.begin(), env.end()), lo = *std::min_element(env.begin(), env.end());
    EXPECT_LT(fx::dB(lo / hi), -20) << "no deep notch";
    // Half the tone with half a copy of equal size: never louder than it.
    EXPECT_LE(hi, 0.5 * 1.01);
    EXPECT_NEAR(fx::curvePeriod(env, 0.001, 0.7 / lfo, 1.3 / lfo), 1 / lfo, 0.01 / lfo);
  }
}

TEST(FxModulation, TremoloEnvelopeHasTheSetPeriodAndDepth) {
  const int rate = 48000;
  const double amp = 0.5;
  for (double shape : {0.0, 1.0, 2.0}) {
    for (double lfo : {2.0, 5.0, 9.0}) {
      const double depth = 60;
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", " << lfo << " Hz");
      const audio in = fx::sine(rate, 3.0, 1000, amp);
      fx::rendered r = fx::render(in, fx::fxArgs("tremolo", {lfo, depth, shape, 0, 0}));
      ASSERT_TRUE(r.ok) << r.messages;
      const std::vector<double> env = envelope(r.out.l, rate, 1000);
      const double hi = *std::max_element(env.begin(), env.end()), lo = *std::min_element(env.begin(), env.end());
      EXPECT_NEAR(hi / amp, 1, 0.01);
      EXPECT_NEAR(lo / hi, 1 - depth / 100, 0.01);
      EXPECT_NEAR(fx::curvePeriod(env, 0.001, 0.7 / lfo, 1.3 / lfo), 1 / lfo, 0.01 / lfo);
      EXPECT_EQ(r.out.l, r.out.r);
    }
  }
}

TEST(FxModulation, AutoPanMovesTheSoundAtConstantPower) {
  const int rate = 48000;
  const double amp = 0.5;
  for (double depth : {50.0, 100.0}) {
    SCOPED_TRACE(depth);
    const audio in = fx::sine(rate, 3.0, 1000, amp);
    fx::rendered r = fx::render(in, fx::fxArgs("tremolo", {3, depth, 0, 1, 0}));
    ASSERT_TRUE(r.ok) << r.messages;
    const std::vector<double> el = envelope(r.out.l, rate, 1000), er = envelope(r.out.r, rate, 1000);
    for (size_t i = 0; i < el.size(); i += 7)
      EXPECT_NEAR(10 * std::log10((el[i] * el[i] + er[i] * er[i]) / (2 * amp * amp)), 0, 0.1) << i;
    EXPECT_NEAR(fx::curvePeriod(el, 0.001, 0.2, 0.45), 1 / 3.0, 0.01 / 3);
    if (depth == 100) {
      EXPECT_LT(*std::min_element(el.begin(), el.end()), 0.01 * amp);
      EXPECT_NEAR(*std::max_element(el.begin(), el.end()), amp * std::sqrt(2.0), 0.01 * amp);
    }
  }
}

}  // namespace
