// Reverbs through -render. The algorithmic reverb's decay time is
// measured on its impulse response by Schroeder's backward integration;
// the convolution reverb, given a unit impulse delayed by N samples as its
// response, must give back its input delayed by N, and the shipped
// responses come out with unit energy.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/files_fixtures.h"
#include "tests/fx_support.h"

namespace {

using fx::audio;

// RT60 from the energy decay curve of a stereo impulse response: a line
// fitted from -5 to -25 dB (T20), extended to -60 dB.
double measuredRt60(const audio& ir) {
  const size_t n = ir.frames();
  std::vector<double> edc(n + 1, 0.0);
  for (size_t i = n; i-- > 0;) edc[i] = edc[i + 1] + ir.l[i] * ir.l[i] + ir.r[i] * ir.r[i];
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int count = 0;
  for (size_t i = 0; i < n; i++) {
    const double level = 10 * std::log10(edc[i] / edc[0]);
    if (level > -5 || level < -25) continue;
    const double t = static_cast<double>(i) / ir.rate;
    sx += t;
    sy += level;
    sxx += t * t;
    sxy += t * level;
    count++;
  }
  const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
  return -60 / slope;
}

TEST(FxReverb, MeasuredDecayTimeMatchesTheSetRt60) {
  const struct {
    int rate;
    double rt60, size;
  } cases[] = {
      {48000, 0.5, 50}, {48000, 1.5, 50}, {48000, 4, 50}, {48000, 1.5, 0}, {48000, 1.5, 100}, {44100, 2, 50}, {96000, 2, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, RT60 " << c.rt60 << " s, size " << c.size);
    const audio in = fx::impulse(c.rate, 1.1 * c.rt60 + 0.3, 0);
    fx::rendered r = fx::render(in, fx::fxArgs("reverb", {c.rt60, 0, c.size, 0, 100}));
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_NEAR(measuredRt60(r.out), c.rt60, 0.15 * c.rt60);
  }
}

TEST(FxReverb, PreDelayShiftsTheWholeResponse) {
  const int rate = 48000;
  const audio in = fx::impulse(rate, 1.0, 0);
  fx::rendered now = fx::render(in, fx::fxArgs("reverb", {1, 0, 50, 30, 100}));
  fx::rendered later = fx::render(in, fx::fxArgs("reverb", {1, 100, 50, 30, 100}));
  ASSERT_TRUE(now.ok && later.ok);
  const size_t shift = rate / 10;
  EXPECT_EQ(fx::peak(later.out.l, 0, shift), 0);
  EXPECT_EQ(fx::peak(later.out.r, 0, shift), 0);
  bool same = true;
  for (size_t i = shift; i < in.frames(); i++)
    same = same && later.out.l[i] == now.out.l[i - shift] && later.out.r[i] == now.out.r[i - shift];
  EXPECT_TRUE(same);
}

TEST(FxReverb, DampingShortensTheHighsOnly) {
  const int rate = 48000;
  const audio in = fx::impulse(rate, 1.5, 0);
  fx::rendered bright = fx::render(in, fx::fxArgs("reverb", {2, 0, 50, 0, 100}));
  fx::rendered dark = fx::render(in, fx::fxArgs("reverb", {2, 0, 50, 80, 100}));
  ASSERT_TRUE(bright.ok && dark.ok);
  // Late tail, 0.5 s to 1.5 s: highs (4-8 kHz) against lows (200-400 Hz).
  const size_t from = rate / 2;
  const auto tilt = [&](const audio& a) {
    return 10 * std::log10(fx::bandPower(a.l, rate, 4000, 8000, from) / fx::bandPower(a.l, rate, 200, 400, from));
  };
  EXPECT_LT(tilt(dark.out), tilt(bright.out) - 10);
}

// A root directory of its own for the convolver: the checkout's effects,
// and the impulse responses the test writes.
class FxConvolver : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path("data/impulses"));
    std::filesystem::create_directories(dir.path("presets/A"));
    std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/effects", dir.path("effects"));
  }
  // A 16-bit WAV at 48 kHz: 32767 reads back as exactly 1.
  void writeResponse(const std::string& name, size_t frames, size_t atLeft, size_t atRight, int channels = 2) {
    filesTest::bytes data;
    for (size_t i = 0; i < frames; i++) {
      data.u16(i == atLeft ? 32767 : 0);
      if (channels == 2) data.u16(i == atRight ? 32767 : 0);
    }
    filesTest::bytes wav;
    wav.tag("RIFF").u32(36 + static_cast<uint32_t>(data.b.size())).tag("WAVE").tag("fmt ").u32(16).u16(1);
    wav.u16(channels).u32(48000).u32(48000 * 2 * channels).u16(2 * channels).u16(16);
    wav.tag("data").u32(static_cast<uint32_t>(data.b.size())).raw(data.b);
    filesTest::writeFile(dir.path("data/impulses/" + name), wav.b);
  }
  fx::rendered convolve(const audio& in, const std::string& preset = "") {
    fx::renderSetup setup;
    setup.root = dir.dir();
    setup.preset = preset;
    return fx::render(in, preset.empty() ? fx::fxArgs("convolver", {NAN, 100, 0}) : std::vector<std::string>{},
                      setup);
  }
  // Largest difference between the output and the input delayed.
  static double delayError(const audio& in, const audio& out, size_t left, size_t right) {
    double worst = 0;
    for (size_t i = 0; i < out.frames(); i++) {
      const double wl = i >= left ? in.l[i - left] : 0.0, wr = i >= right ? in.r[i - right] : 0.0;
      worst = std::max({worst, std::fabs(out.l[i] - wl), std::fabs(out.r[i] - wr)});
    }
    return worst;
  }

  filesTest::scratchDir dir;
};

TEST_F(FxConvolver, UnitImpulseDelayedByNGivesTheInputDelayedByN) {
  const audio in = fx::noise(48000, 1.5, 0.5, 6);
  // Across the direct taps and every partition size and boundary; a long
  // response puts every level to work even where it holds only zeros.
  for (size_t n : {0, 17, 31, 32, 33, 255, 256, 257, 2047, 2048, 2049, 6000, 50000}) {
    for (size_t length : {n + 1, static_cast<size_t>(90000)}) {
      if (length <= n) continue;
      SCOPED_TRACE(testing::Message() << "N = " << n << ", " << length << " taps");
      writeResponse("room.wav", length, n, n);
      fx::rendered r = convolve(in);
      ASSERT_TRUE(r.ok) << r.messages;
      EXPECT_LT(delayError(in, r.out, n, n), 1e-6);
    }
  }
}

TEST_F(FxConvolver, StereoResponseGivesEachChannelItsOwn) {
  const audio in = fx::noise(48000, 1.0, 0.5, 12);
  writeResponse("room.wav", 4000, 10, 3000);
  fx::rendered r = convolve(in);
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_LT(delayError(in, r.out, 10, 3000), 1e-6);
  // A mono response serves both channels.
  writeResponse("room.wav", 500, 300, 0, 1);
  r = convolve(in);
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_LT(delayError(in, r.out, 300, 300), 1e-6);
}

TEST_F(FxConvolver, ShippedResponsesLoadByNameWithUnitEnergy) {
  std::filesystem::remove(dir.path("data/impulses"));
  std::filesystem::remove(dir.path("data"));
  std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/data", dir.path("data"));
  for (const char* name : {"room.wav", "plate.wav", "hall.wav"}) {
    for (int rate : {48000, 96000}) {
      SCOPED_TRACE(testing::Message() << name << " at " << rate);
      // The preset selects the file by name.
      filesTest::writeFile(dir.path("presets/A/01"), [&] {
        const std::string text = std::string("0:0:0:reverb/convolver\n") + name + " 100 0 - - - - - \n";
        return std::vector<uint8_t>(text.begin(), text.end());
      }());
      const audio in = fx::impulse(rate, 2.5, 0);
      fx::rendered r = convolve(in, "A1");
      ASSERT_TRUE(r.ok) << r.messages;
      // Wet only: the output is the response, scaled to unit energy per
      // channel on average.
      const double energy = (fx::rms(r.out.l) * fx::rms(r.out.l) + fx::rms(r.out.r) * fx::rms(r.out.r)) / 2 *
                            static_cast<double>(r.out.frames());
      EXPECT_NEAR(10 * std::log10(energy), 0, 0.01);
      EXPECT_NE(r.out.l, r.out.r) << "a stereo response";
      // A decaying tail: 10 dB down from 0.1-0.2 s to 0.6-0.7 s.
      EXPECT_GT(fx::rms(r.out.l, rate / 10, rate / 5), 3 * fx::rms(r.out.l, rate * 6 / 10, rate * 7 / 10));
    }
  }
}

}  // namespace
