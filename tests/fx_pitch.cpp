// Pitch effects. The shifter is measured through -render on the strongest
// frequency of its output; the tuner runs in the real core, and what it
// writes into its sliders is checked against the frequency of the tone the
// test fed it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx_support.h"

namespace {

using fx::audio;

// Each case runs at three sample rates, so any interval error that depends on the rate shows up as
// a case of its own.
TEST(FxPitch, ShifterMovesAToneByTheSetInterval) {
  const struct {
    double semitones, cents;
  } cases[] = {{12, 0}, {-12, 0}, {7, 0}, {-5, 0}, {0, 50}, {3, -30}};
  for (int rate : {44100, 48000, 96000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.semitones << " semitones " << c.cents << " cents");
      const audio in = fx::sine(rate, 1.5, 440, 0.5);
      fx::rendered r = fx::render(in, fx::fxArgs("pitchshift", {c.semitones, c.cents, 60, 100}));
      ASSERT_TRUE(r.ok) << r.messages;
      // Semitones and cents add as (semitones + cents/100)/12 octaves; for {3, -30} that is 2.7
      // semitones, 440 * 2^0.225 ≈ 514.3 Hz, and the tolerance below is 0.5 % of it, about 2.6 Hz.
      const double want = 440 * std::pow(2.0, (c.semitones + c.cents / 100) / 12);
      // Measures start a quarter second in; at 48 kHz the 1.5 s tone leaves 60000 frames, so
      // dominantFrequency uses 32768 of them, with bins about 1.46 Hz apart.
      const size_t from = rate / 4;
      EXPECT_NEAR(fx::dominantFrequency(r.out.l, rate, from), want, 0.005 * want);
      EXPECT_NEAR(fx::dominantFrequency(r.out.r, rate, from), want, 0.005 * want);
      // The shifted tone keeps most of its level.
      EXPECT_GT(fx::dB(fx::rms(r.out.l, from) / fx::rms(in.l, from)), -3);
    }
  }
}

// A tone of exactly hz with the given harmonic amplitudes (1 is the
// fundamental), peak level about 0.5.
audio tone(int rate, double seconds, double hz, const std::vector<double>& harmonics) {
  // Harmonic k+1 gets amplitude 0.5*h/sum, so all amplitudes add up to 0.5; for the guitar set the
  // sum is 3.8 and the fundamental gets about 0.132.
  audio a = fx::silence(rate, seconds);
  double sum = 0;
  for (double h : harmonics) sum += h;
  for (size_t k = 0; k < harmonics.size(); k++) {
    const audio s = fx::sine(rate, seconds, hz * static_cast<double>(k + 1), 0.5 * harmonics[k] / sum);
    // Each partial is added into the left channel and the result is copied to the right, so both
    // channels stay identical.
    for (size_t i = 0; i < a.frames(); i++) a.l[i] = a.r[i] = a.l[i] + s.l[i];
  }
  return a;
}

struct reading {
  double hz, cents, note, octave;
};

// Runs the whole input through a fresh chain that holds only the tuner, then reads sliders 1 to 4
// as frequency, cents, note and octave.
reading tune(int rate, const audio& in, double reference = 440) {
  fx::liveChain chain(rate);
  // add has already recorded a failure here; the NaN reading makes every later comparison fail
  // instead of touching a missing effect.
  if (!chain.add("tuner")) return {NAN, NAN, NAN, NAN};
  // Slider 5 carries the reference pitch and is set before any audio goes through.
  chain.setSlider(1, 5, reference);
  chain.process(in);
  return {chain.slider(1, 1), chain.slider(1, 2), chain.slider(1, 3), chain.slider(1, 4)};
}

TEST(FxPitch, TunerReadsTheFrequencyNoteAndCents) {
  const std::vector<double> pure = {1}, guitar = {1, 0.8, 0.6, 0.5, 0.3, 0.3, 0.2, 0.1};
  const struct {
    double hz;
    const std::vector<double>* harmonics;
    int note, octave;  // C = 0 .. B = 11
  } cases[] = {
      {440, &pure, 9, 4}, {82.41, &pure, 4, 2}, {445, &pure, 9, 4}, {110, &guitar, 9, 2},
      {82.41, &guitar, 4, 2}, {329.63, &guitar, 4, 4}, {1046.5, &pure, 0, 6}, {61.7, &guitar, 11, 1},
  };
  for (int rate : {44100, 48000, 96000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << c.hz << " Hz, " << c.harmonics->size() << " partials");
      const reading r = tune(rate, tone(rate, 1.0, c.hz, *c.harmonics));
      EXPECT_NEAR(r.hz, c.hz, 0.1);
      // For 445 Hz this gives 12*log2(445/440) ≈ 0.196 semitones, which rounds to 0 (note A) and
      // leaves about +19.6 cents.
      const double semis = 12 * std::log2(c.hz / 440);
      EXPECT_NEAR(r.cents, 100 * (semis - std::round(semis)), 0.5);
      EXPECT_EQ(r.note, c.note);
      EXPECT_EQ(r.octave, c.octave);
    }
  }
}

TEST(FxPitch, TunerFollowsItsReferenceAndShowsNothingForSilence) {
  const reading a432 = tune(48000, fx::sine(48000, 1.0, 432, 0.3), 432);
  EXPECT_NEAR(a432.hz, 432, 0.1);
  EXPECT_NEAR(a432.cents, 0, 0.1);
  EXPECT_EQ(a432.note, 9);
  const reading quiet = tune(48000, fx::silence(48000, 1.0));
  // Silence must read exactly 0, not NaN, for both frequency and cents.
  EXPECT_EQ(quiet.hz, 0);
  EXPECT_EQ(quiet.cents, 0);
}

TEST(FxPitch, TunerPassesOrMutesTheSound) {
  const audio in = fx::sine(48000, 0.3, 220, 0.4);
  fx::rendered pass = fx::render(in, fx::fxArgs("tuner"));
  // NaN entries are skipped by fxArgs, so only slider 6 is set (to 1); the pass render keeps every
  // default.
  fx::rendered mute = fx::render(in, fx::fxArgs("tuner", {NAN, NAN, NAN, NAN, NAN, 1}));
  ASSERT_TRUE(pass.ok && mute.ok);
  EXPECT_EQ(pass.out.l, in.l);
  EXPECT_EQ(fx::peak(mute.out.l), 0);
  EXPECT_EQ(fx::peak(mute.out.r), 0);
}

}  // namespace
