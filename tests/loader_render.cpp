// Effects end to end: the render command (parsed and run as the entry point
// does) runs effect files from a temporary root over generated WAV files,
// and every output sample is compared with a value worked out here from the
// sample conversion rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/render.h"

namespace fs = std::filesystem;

namespace {

// Raw samples as stored: integers for PCM, float values for bps 33.
struct wavData {
  int channels = 2;
  int srate = 44100;
  int bps = 16;  // 16, 24 or 33 (float)
  std::vector<double> samples;
};

void put16(std::string& s, int v) { s += char(v & 255), s += char((v >> 8) & 255); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xffff), put16(s, v >> 16); }

void writeWav(const std::string& path, const wavData& w) {
  int bytes = w.bps == 24 ? 3 : w.bps == 16 ? 2 : 4;
  std::string data;
  for (double v : w.samples) {
    if (w.bps == 33) {
      float f = static_cast<float>(v);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      put32(data, u);
    } else {
      int32_t s = static_cast<int32_t>(v);
      for (int b = 0; b < bytes; b++) data += char((s >> (8 * b)) & 255);
    }
  }
  std::string h = "RIFF";
  put32(h, 36 + data.size());
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, w.bps == 33 ? 3 : 1);
  put16(h, w.channels);
  put32(h, w.srate);
  put32(h, w.srate * w.channels * bytes);
  put16(h, w.channels * bytes);
  put16(h, bytes * 8);
  h += "data";
  put32(h, data.size());
  std::ofstream(path, std::ios::binary) << h << data;
}

uint32_t le(const std::string& s, size_t at, int n) {
  uint32_t v = 0;
  for (int b = n - 1; b >= 0; b--) v = v << 8 | static_cast<unsigned char>(s[at + b]);
  return v;
}

// Reads any plain or extensible PCM/float WAV: walks the chunks.
wavData readWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  wavData w;
  w.samples.clear();
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0) return w;
  int bits = 0, tag = 0;
  for (size_t at = 12; at + 8 <= s.size();) {
    std::string id = s.substr(at, 4);
    uint32_t size = le(s, at + 4, 4);
    size_t body = at + 8;
    if (id == "fmt ") {
      tag = le(s, body, 2);
      w.channels = le(s, body + 2, 2);
      w.srate = le(s, body + 4, 4);
      bits = le(s, body + 14, 2);
      if (tag == 0xFFFE) tag = le(s, body + 24, 2);
      w.bps = tag == 3 ? 33 : bits;
    } else if (id == "data") {
      int bytes = bits / 8;
      for (size_t p = body; p + bytes <= body + size && p + bytes <= s.size(); p += bytes) {
        uint32_t u = le(s, p, bytes);
        if (tag == 3) {
          float f;
          std::memcpy(&f, &u, 4);
          w.samples.push_back(f);
        } else {
          int shift = 32 - bits;
          w.samples.push_back(static_cast<int32_t>(u << shift) >> shift);
        }
      }
    }
    at = body + size + (size & 1);
  }
  return w;
}

// The sample conversion table, worked out independently of the program.
double toDouble(double s, int bps) {
  if (bps == 33) return s;
  double full = bps == 16 ? 32768.0 : 8388608.0;
  return s < 0 ? s / full : s / (full - 1);
}

double nearest(double v) { return std::trunc(v < 0 ? v - 0.5 : v + 0.5); }

double fromDouble(double x, int bps) {
  if (bps == 33) return static_cast<float>(x);
  double full = bps == 16 ? 32768.0 : 8388608.0;
  if (x <= -1) return -full;
  if (x < 0) return nearest(x * full);
  if (x >= 1) return full - 1;
  return nearest(x * (full - 1));
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_render_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::copy(std::string(QV_SOURCE_DIR) + "/tests/fixtures/effects/render", root + "/effects",
             fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the render of in.wav into out.wav with the given options; returns
  // the exit status and keeps what it printed on standard error.
  int render(const std::string& options, const wavData& input) {
    writeWav(root + "/in.wav", input);
    fs::remove(root + "/out.wav");
    std::vector<std::string> words = {"quarvelle", "-root", root, "-render", root + "/in.wav", root + "/out.wav"};
    std::istringstream split(options);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    renderJob job;
    std::string error;
    if (!parseRenderCommandLine(static_cast<int>(argv.size()), argv.data(), &job, &error)) {
      errors = "quarvelle: " + error + "\n";
      return 1;
    }
    FILE* err = std::tmpfile();
    int status = runRender(job, err, nullptr);
    std::rewind(err);
    errors.clear();
    for (int c; (c = std::fgetc(err)) != EOF;) errors += static_cast<char>(c);
    std::fclose(err);
    return status;
  }
  wavData output() { return readWav(root + "/out.wav"); }

  // Renders and compares every sample with f(input value as double, channel).
  template <class F>
  void expectMapped(const std::string& options, const wavData& input, F f) {
    ASSERT_EQ(render(options, input), 0) << errors;
    EXPECT_EQ(errors, "");
    wavData out = output();
    ASSERT_EQ(out.bps, input.bps);
    ASSERT_EQ(out.channels, input.channels);
    ASSERT_EQ(out.samples.size(), input.samples.size());
    for (size_t i = 0; i < out.samples.size(); i++) {
      int channel = static_cast<int>(i % input.channels);
      double want = fromDouble(f(toDouble(input.samples[i], input.bps), channel), input.bps);
      ASSERT_EQ(out.samples[i], want) << options << " sample " << i << " in " << input.samples[i];
    }
  }

  std::string root, errors;
};

wavData pcm16(std::vector<double> samples, int channels = 2) {
  wavData w;
  w.channels = channels;
  w.samples = std::move(samples);
  return w;
}

const std::vector<double> kEdges16 = {0, 1, -1, 32767, -32768, 12345, -20000, 16383, -16384, 30000, -30001, 7};

TEST_F(Render, GainOnSixteenBit) {
  expectMapped("-fx gain", pcm16(kEdges16), [](double x, int) { return x * 0.5; });
  // A slider set on the command line goes through @slider like a typed value;
  // loud samples then clip at the 16-bit limits.
  expectMapped("-fx gain -slider 1.1=1.5", pcm16(kEdges16), [](double x, int) { return x * 1.5; });
}

TEST_F(Render, GainOnTwentyFourBitAndFloat) {
  wavData w24;
  w24.bps = 24;
  w24.samples = {0, 1, -1, 8388607, -8388608, 4194303, -4194304, 1234567, -7654321, 100};
  expectMapped("-fx gain", w24, [](double x, int) { return x * 0.5; });

  wavData wf;
  wf.bps = 33;
  wf.samples = {0, 0.1, -0.1, 1.0, -1.0, 1.5, -3.0, 0.333333, 2.0e-7, -0.75};
  // Float samples pass unclamped, beyond 1.0 too.
  expectMapped("-fx gain", wf, [](double x, int) { return x * 0.5; });
  expectMapped("-fx gain -slider 1.1=2", wf, [](double x, int) { return x * 2; });
}

TEST_F(Render, ChainPassesDoublesBetweenEffects) {
  // x4 would clip if the samples went back to 16 bits between the effects.
  std::vector<double> loud = {30000, -30000, 32767, -32768, 20000, -12345, 1, 0};
  expectMapped("-fx times4 -fx quarter", pcm16(loud), [](double x, int) { return x * 4 * 0.25; });
  ASSERT_EQ(output().samples, loud);
}

TEST_F(Render, BypassAndTheFirstAndLastFlags) {
  struct bypassCase {
    const char* options;
    double gain;
  } cases[] = {
      {"-fx gain:b", 1},                         // nothing active: dry
      {"-fx gain -fx times4:b", 0.5},            // the last active effect writes back
      {"-fx times4:b -fx gain", 0.5},            // the first active effect reads the buffer
      {"-fx times4 -fx gain:B -fx quarter", 1},  // middle one skipped
      {"-fx times4:b -fx gain -fx quarter:b", 0.5},
      {"-fx desc_only", 1},                      // an effect without code passes the audio
      {"-fx desc_only -fx gain", 0.5},           // and hands it on as doubles
      {"-fx gain -fx desc_only", 0.5},           // and writes it back as the last one
  };
  for (const bypassCase& c : cases) {
    double g = c.gain;
    expectMapped(c.options, pcm16(kEdges16), [g](double x, int) { return x * g; });
  }
}

TEST_F(Render, TriggerIsHandedFromEffectToEffect) {
  wavData w;
  w.bps = 33;
  w.samples.assign(64, 0.125);
  // take sees 0 (nothing pending) and leaves 6; show adds 6/8 and 6/16;
  // clear consumes it, so the second show adds nothing.
  expectMapped("-fx trigger_take -fx trigger_show -fx trigger_clear -fx trigger_show", w,
               [](double, int channel) { return channel == 0 ? 0.75 : 0.375; });
}

TEST_F(Render, SamplesblockPerChunk) {
  wavData w;
  w.bps = 33;
  w.samples.assign(2 * 12000, 0);
  // Buffers of 10000 frames are cut into chunks of 4096, 4096 and 1808;
  // the last buffer holds 2000 frames.
  ASSERT_EQ(render("-bufsize 80000 -fx block_count", w), 0) << errors;
  wavData out = output();
  ASSERT_EQ(out.samples.size(), w.samples.size());
  for (size_t frame = 0; frame < 12000; frame++) {
    int chunk = frame < 4096 ? 1 : frame < 8192 ? 2 : frame < 10000 ? 3 : 4;
    int n = chunk == 3 ? 1808 : chunk == 4 ? 2000 : 4096;
    ASSERT_EQ(out.samples[2 * frame], static_cast<float>(n / 10000.0)) << frame;
    ASSERT_EQ(out.samples[2 * frame + 1], static_cast<float>(chunk / 100.0)) << frame;
  }
}

TEST_F(Render, MonoFeedsBothChannelsAndHearsOnlyTheLeft) {
  expectMapped("-fx mono_probe", pcm16(kEdges16, 1), [](double x, int) { return x * 0.5; });
  expectMapped("-fx times4 -fx mono_probe", pcm16({1000, -1000, 4000, -8191}, 1),
               [](double x, int) { return x * 4 * 0.5; });
}

TEST_F(Render, InitAndSliderRunBeforeTheFirstBlock) {
  expectMapped("-fx init_order", pcm16(kEdges16), [](double x, int) { return x * 0.25; });
  expectMapped("-fx init_order -slider 1.1=3", pcm16(kEdges16), [](double x, int) { return x * 0.75; });
  // The last setting of a slider wins; sliders of other effects are separate.
  expectMapped("-fx gain -fx init_order -slider 2.1=3 -slider 1.1=1 -slider 2.1=2", pcm16(kEdges16),
               [](double x, int) { return x * 0.5; });
}

TEST_F(Render, FilesMadeBySox) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_FAIL() << "sox is needed (scripts/deps)";
  std::string made = root + "/sox.wav";
  for (const char* format : {"-b 24", "-e floating-point -b 32", "-b 16"}) {
    std::string command = std::string("sox -n -r 48000 -c 2 ") + format + " " + made +
                          " synth 0.05 sine 440 sine 660 gain -1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    wavData input = readWav(made);
    ASSERT_FALSE(input.samples.empty());
    ASSERT_EQ(input.srate, 48000);
    expectMapped("-fx gain -slider 1.1=0.7", input, [](double x, int) { return x * 0.7; });
    expectMapped("-fx srate_probe", input, [](double x, int channel) { return channel == 0 ? 0.48 : x; });
  }
}

TEST_F(Render, CodeErrorIsReportedAndTheRenderGoesOn) {
  ASSERT_EQ(render("-fx broken_sample -fx gain", pcm16(kEdges16)), 0);
  EXPECT_EQ(errors, "quarvelle: broken_sample: Effect has code error in sample 'Around line 5 'spl0=*;''\n");
  // The broken effect passes the audio on; gain still applies.
  wavData out = output();
  ASSERT_EQ(out.samples.size(), kEdges16.size());
  for (size_t i = 0; i < kEdges16.size(); i++)
    EXPECT_EQ(out.samples[i], fromDouble(toDouble(kEdges16[i], 16) * 0.5, 16));
}

TEST_F(Render, EffectProblemsEndTheRender) {
  struct failCase {
    const char* options;
    const char* message;
  } cases[] = {
      {"-fx nope", "quarvelle: File not found loading effect 'nope'\n"},
      {"-fx gain -fx sub/../missing", "quarvelle: File not found loading effect 'sub/../missing'\n"},
      {"-fx gain -slider 2.1=0.5", "quarvelle: -slider 2.1=0.5: there is no effect 2\n"},
      {"-fx gain -slider 1.2=0.5", "quarvelle: -slider 1.2=0.5: gain has no slider 2\n"},
      {"-fx gain -slider 1.9=0.5",
       "quarvelle: -slider 1.9=0.5: expected EFFECT.SLIDER=VALUE, e.g. 1.2=0.5 (slider 1 to 8)\n"},
      {"-fx gain -slider 1.1=abc",
       "quarvelle: -slider 1.1=abc: expected EFFECT.SLIDER=VALUE, e.g. 1.2=0.5 (slider 1 to 8)\n"},
      {"-fx gain -slider 0.1=1",
       "quarvelle: -slider 0.1=1: expected EFFECT.SLIDER=VALUE, e.g. 1.2=0.5 (slider 1 to 8)\n"},
      {"-fx gain -slider 1.1=", "quarvelle: -slider 1.1=: expected EFFECT.SLIDER=VALUE, e.g. 1.2=0.5 (slider 1 to 8)\n"},
      {"-fx gain:x", "quarvelle: -fx gain:x: the only option is :b (bypassed)\n"},
      {"-fx", "quarvelle: -fx needs a value\n"},
  };
  for (const failCase& c : cases) {
    EXPECT_EQ(render(c.options, pcm16(kEdges16)), 1) << c.options;
    EXPECT_EQ(errors, c.message) << c.options;
    EXPECT_FALSE(fs::exists(root + "/out.wav")) << c.options;
  }
}

}  // namespace
