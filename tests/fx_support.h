// Shared helpers of the effect library tests: test signals, rendering them
// through the real program's -render with the shipped effects, and the
// measurements made on what comes out (levels, tones, frequencies).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "tests/files_fixtures.h"

struct effectInstance;

namespace fx {

// Stereo audio at one sample rate, as the render writes it (32-bit float).
struct audio {
  int rate = 48000;
  std::vector<float> l, r;
  size_t frames() const { return l.size(); }
  // A copy of frames [from, to), both channels.
  audio slice(size_t from, size_t to) const;
  void append(const audio& more);
};

// Test signals. Levels are linear peaks; seconds are rounded to frames.
audio silence(int rate, double seconds);
audio sine(int rate, double seconds, double hz, double peak);
audio square(int rate, double seconds, double hz, double peak);
// Uniform white noise in [-peak, peak), different on both channels, the
// same for the same seed.
audio noise(int rate, double seconds, double peak, uint32_t seed = 1);
// Silence with one sample of `value` at frame `at` on both channels.
audio impulse(int rate, double seconds, size_t at, double value = 1.0);

// Where the checkout (the root directory with effects/, data/, presets/) is.
std::string checkoutRoot();

// How to render: which root, which back end (empty: the environment's).
struct renderSetup {
  std::string root;          // empty: the checkout
  std::string backend;       // "native", "portable" or empty
  std::string preset;        // "-preset" value, or empty
};

struct rendered {
  bool ok = false;           // exit status 0 and an output file
  int status = -1;           // the exit status (-1: did not run or end normally)
  bool outputExists = false; // the output file is there, whatever the status
  std::string messages;      // standard error of the render
  audio out;
};

// Writes `in` as a float WAV, runs `quarvelle -root ROOT -render in out
// ARGS...` as its own process and reads the output back.
rendered render(const audio& in, const std::vector<std::string>& args, const renderSetup& setup = {});
// The usual shape of ARGS: one effect with slider values (slider 1 first;
// NaN leaves a slider at its default).
std::vector<std::string> fxArgs(const std::string& effect, const std::vector<double>& sliders = {});

// Measurements over frames [from, to) of one channel (to 0: the end).
double rms(const std::vector<float>& x, size_t from = 0, size_t to = 0);
double peak(const std::vector<float>& x, size_t from = 0, size_t to = 0);
double mean(const std::vector<float>& x, size_t from = 0, size_t to = 0);
inline double dB(double ratio) { return 20 * std::log10(ratio); }
// Amplitude of the component at exactly `hz`, by a least-squares fit of a
// sine and a cosine (with a DC term) over the range.
double toneAmplitude(const std::vector<float>& x, int rate, double hz, size_t from = 0, size_t to = 0);
// The strongest frequency in the range: a Hann-windowed FFT, refined by
// a parabola through the log magnitudes around the peak.
double dominantFrequency(const std::vector<float>& x, int rate, size_t from = 0, size_t to = 0);
// Power in the band [lo, hi) Hz: the sum of squared magnitudes of a
// Hann-windowed FFT over the range, in arbitrary but consistent units.
double bandPower(const std::vector<float>& x, int rate, double lo, double hi, size_t from = 0, size_t to = 0);
// Upward zero crossings, linearly interpolated, in frames.
std::vector<double> upCrossings(const std::vector<float>& x, size_t from = 0, size_t to = 0);
// The period of a slowly varying curve sampled at times t: the lag in
// [minLag, maxLag] where its autocorrelation (after removing the mean)
// peaks, refined by a parabola. The samples must be evenly spaced.
double curvePeriod(const std::vector<double>& curve, double spacing, double minLag, double maxLag);
// The largest second difference |x[i] - 2 x[i-1] + x[i-2]| of either
// channel for i in [from, to): a step or a kink raises it far above that of
// a smooth signal.
double largestSecondDifference(const audio& a, size_t from, size_t to);
// True when every sample of both channels is a finite number.
bool allFinite(const audio& a);

// The effects shipped in the checkout, as paths below effects/.
std::vector<std::string> shippedEffects();

// The real core library, for what a render cannot show (slider values an
// effect writes, triggers): a host on a root directory (the checkout by
// default) whose queue processes stereo float blocks.
class liveChain {
 public:
  explicit liveChain(int rate = 48000, const std::string& root = "");
  ~liveChain();
  liveChain(const liveChain&) = delete;
  liveChain& operator=(const liveChain&) = delete;
  // Loads an effect by name and appends it; nullptr (and a test failure)
  // when it does not load cleanly.
  effectInstance* add(const std::string& effect);
  // Processes `in` in blocks of `block` frames; the trigger bits go with the
  // first block only, as a key press would.
  audio process(const audio& in, int trigger = 0, int block = 256);
  double slider(int effect, int k) const;   // both counted from 1
  void setSlider(int effect, int k, double value);
  effectHost& host() { return host_; }

 private:
  effectHost host_;
  int rate_;
};

}  // namespace fx
