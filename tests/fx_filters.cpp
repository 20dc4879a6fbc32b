// Filters measured through -render: the gain of a tone after the filter,
// fitted on the output, against what the filter is meant to do there.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

// Gain in dB at each frequency: one render of a sum of equal tones, each
// measured by its own fit after the filter has settled.
std::vector<double> responseAt(const std::string& effect, const std::vector<double>& sliders, int rate,
                               const std::vector<double>& freqs) {
  const double amp = 0.1;
  audio in = fx::silence(rate, 1.0);
  for (double f : freqs) {
    const audio s = fx::sine(rate, 1.0, f, amp);
    for (size_t i = 0; i < in.frames(); i++) {
      in.l[i] += s.l[i];
      in.r[i] += s.r[i];
    }
  }
  fx::rendered r = fx::render(in, fx::fxArgs(effect, sliders));
  EXPECT_TRUE(r.ok) << r.messages;
  std::vector<double> gains;
  for (double f : freqs) {
    const double a = fx::toneAmplitude(r.out.l, rate, f, in.frames() / 4);
    EXPECT_NEAR(fx::toneAmplitude(r.out.r, rate, f, in.frames() / 4), a, 1e-6) << "channels differ at " << f;
    gains.push_back(fx::dB(a / amp));
  }
  return gains;
}

TEST(FxFilters, EqPeakGivesItsGainAtTheCentreAndNothingThreeOctavesAway) {
  for (int rate : {44100, 48000, 96000}) {
    for (double gain : {9.0, -12.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << gain << " dB");
      const std::vector<double> g = responseAt("eq", {100, 0, 1000, gain, 1, 8000, 0}, rate, {125, 1000, 8000});
      EXPECT_NEAR(g[1], gain, 0.1);
      EXPECT_NEAR(g[0], 0, 0.5);
      EXPECT_NEAR(g[2], 0, 0.5);
    }
  }
}

TEST(FxFilters, EqShelvesGiveHalfTheirGainAtTheCornerAndAllOfItBeyond) {
  const int rate = 48000;
  // Low shelf +6 dB at 100 Hz; high shelf -8 dB at 4 kHz.
  const std::vector<double> g = responseAt("eq", {100, 6, 1000, 0, 1, 4000, -8}, rate, {20, 100, 1000, 4000, 18000});
  EXPECT_NEAR(g[1], 3, 0.1);
  EXPECT_NEAR(g[3], -4, 0.1);
  EXPECT_NEAR(g[0], 6, 0.5);
  EXPECT_NEAR(g[4], -8, 0.5);
  EXPECT_NEAR(g[2], 0, 0.5);
}

TEST(FxFilters, ResonantFilterModesAtTheirCutoff) {
  const struct {
    double mode;
    double q;
    double atCutoff;   // dB
    double far;        // dB three octaves on the pass side (within 0.5) ...
    double stopFar;    // ... and at most this three octaves on the other side
  } cases[] = {
      {0, 0.7071, -3.01, 0, -35},               // low-pass: 3 dB down at the cutoff
      {1, 0.7071, -3.01, 0, -35},               // high-pass
      {0, 4, 20 * std::log10(4.0), 0, -35},     // resonance: a peak of Q
      {2, 0.7071, 0, NAN, -15},                 // band-pass: 0 dB at the centre
      {3, 0.7071, -200, 0, NAN},                // notch: nothing at the centre
  };
  for (int rate : {44100, 48000, 96000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << c.mode << ", Q " << c.q);
      const std::vector<double> g = responseAt("filter", {c.mode, 1000, c.q}, rate, {125, 1000, 8000});
      if (c.atCutoff < -100) {
        EXPECT_LT(g[1], -60);
      } else {
        EXPECT_NEAR(g[1], c.atCutoff, 0.3);
      }
      // Which side passes: low frequencies for the low-pass, high ones for
      // the high-pass, both for the notch.
      const double pass = c.mode == 1 ? g[2] : g[0];
      const double stop = c.mode == 1 ? g[0] : g[2];
      if (!std::isnan(c.far)) {
        EXPECT_NEAR(pass, c.far, 0.5);
      }
      if (c.mode == 3) {
        EXPECT_NEAR(g[2], 0, 0.5);
      }
      if (!std::isnan(c.stopFar)) {
        EXPECT_LT(stop, c.stopFar);
        if (c.mode == 2) {
          EXPECT_LT(pass, c.stopFar);
        }
      }
    }
  }
}

}  // namespace
