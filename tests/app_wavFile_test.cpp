/*
 * Checks readWavFile and wavWriter against files sox writes in several encodings, against
 * hand-built byte images of malformed or truncated files, and through a round trip of float data
 * via the writer. Small helpers build little-endian fields and a 16-byte fmt chunk, so each
 * malformed case changes one thing. The parts that need sox skip when it is not on the PATH.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "effects/wavFile.h"

namespace {

struct tempDir {
  std::string path;
  tempDir() {
    char pattern[] = "/tmp/qvwavXXXXXX";
    path = mkdtemp(pattern);
  }
  ~tempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// The same two sines in several formats, written by sox: every reading
// must agree with the float one to within the format's quantisation.
TEST(WavFile, ReadsWhatSoxWrites) {
  if (!haveSox()) GTEST_SKIP() << "sox is not installed";
  tempDir dir;
  // Each tolerance is a step or two of its format: 1/16384 is two 16-bit steps, and 1/60 is a
  // little over two 8-bit steps.
  struct formatCase {
    const char* options;
    int channels;
    float tolerance;
  } cases[] = {
      {"-b 16 -e signed-integer -c 2", 2, 1.0f / 16384},
      {"-b 24 -e signed-integer -c 2", 2, 1.0f / 4000000},
      {"-b 32 -e signed-integer -c 2", 2, 1e-6f},
      {"-b 8 -e unsigned-integer -c 2", 2, 1.0f / 60},
      {"-b 64 -e floating-point -c 2", 2, 1e-6f},
      {"-b 16 -e signed-integer -c 1", 1, 1.0f / 16384},
  };
  const std::string ref = dir.path + "/ref.wav";
  // The reference is 0.05 s at 44100 Hz, which makes 2205 stereo frames of 32-bit float, with the
  // sines scaled by 0.8 to stay below full scale.
  ASSERT_EQ(std::system(("sox -n -r 44100 -b 32 -e floating-point -c 2 " + ref +
                         " synth 0.05 sine 440 sine 1000 vol 0.8 2>/dev/null")
                            .c_str()),
            0);
  wavData want;
  std::string error;
  ASSERT_TRUE(readWavFile(ref, &want, &error)) << error;
  ASSERT_EQ(want.sampleRate, 44100);
  // The reader keeps two values per frame, the mono case below included, so every size compares
  // with the stereo reference.
  ASSERT_EQ(want.frames.size(), 2205u * 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string path = dir.path + "/t.wav";
    // -D: no dither, so the only difference is the rounding of the format.
    ASSERT_EQ(std::system(("sox " + ref + " -D " + c.options + " " + path + " 2>/dev/null").c_str()), 0);
    wavData got;
    ASSERT_TRUE(readWavFile(path, &got, &error)) << error;
    EXPECT_EQ(got.channels, c.channels);
    EXPECT_EQ(got.sampleRate, 44100);
    ASSERT_EQ(got.frames.size(), want.frames.size());
    for (size_t i = 0; i < 2205; i++) {
      float left = want.frames[2 * i], right = want.frames[2 * i + 1];
      if (c.channels == 1) left = right = (left + right) / 2;  // sox mixes down, the reader duplicates
      ASSERT_NEAR(got.frames[2 * i], left, c.tolerance) << i;
      ASSERT_NEAR(got.frames[2 * i + 1], right, c.tolerance) << i;
    }
  }
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::string le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
// Builds a 16-byte PCM fmt chunk: tag, channels, rate, then byte rate and block align derived from
// these, then bits. For 2 channels of 16 bits at 48000 Hz the byte rate is 192000 and the align is
// 4.
std::string fmtChunk(uint16_t format, uint16_t ch, uint32_t rate, uint16_t bits) {
  return "fmt " + le32(16) + le16(format) + le16(ch) + le32(rate) + le32(rate * ch * bits / 8) +
         le16(uint16_t(ch * bits / 8)) + le16(bits);
}

TEST(WavFile, RefusesWhatItCannotReadWithoutCrashing) {
  tempDir dir;
  const std::string samples = le16(1000) + le16(2000);
  // Each image breaks one rule. The two size cases claim far more bytes than the file holds: about
  // 4 GiB after two bytes, and 5000 bytes with 64 present.
  struct badCase {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + le32(36) + "WAVE"},
      {"not WAVE", "RIFF" + le32(36) + "AVI "},
      {"no data chunk", "RIFF" + le32(28) + "WAVE" + fmtChunk(1, 2, 48000, 16)},
      {"data before fmt", "RIFF" + le32(40) + "WAVE" + "data" + le32(4) + samples + fmtChunk(1, 2, 48000, 16)},
      {"ADPCM", "RIFF" + le32(40) + "WAVE" + fmtChunk(2, 2, 48000, 16) + "data" + le32(4) + samples},
      {"12-bit", "RIFF" + le32(40) + "WAVE" + fmtChunk(1, 2, 48000, 12) + "data" + le32(4) + samples},
      {"no channels", "RIFF" + le32(40) + "WAVE" + fmtChunk(1, 0, 48000, 16) + "data" + le32(4) + samples},
      {"rate 0", "RIFF" + le32(40) + "WAVE" + fmtChunk(1, 2, 0, 16) + "data" + le32(4) + samples},
      {"huge chunk", "RIFF" + le32(40) + "WAVE" + "junk" + le32(0xFFFFFFF0u) + "xx"},
      {"fmt too large", "RIFF" + le32(40) + "WAVE" + "fmt " + le32(5000) + std::string(64, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir.path + "/bad.wav";
    writeBytes(path, c.bytes);
    wavData d;
    std::string error;
    EXPECT_FALSE(readWavFile(path, &d, &error));
    EXPECT_FALSE(error.empty());
  }
  wavData d;
  std::string error;
  EXPECT_FALSE(readWavFile(dir.path + "/missing.wav", &d, &error));
}

TEST(WavFile, ShortDataIsReadAsFarAsItGoes) {
  tempDir dir;
  const std::string path = dir.path + "/short.wav";
  // Claims 400 bytes, holds one and a half stereo 16-bit frames.
  writeBytes(path, "RIFF" + le32(440) + "WAVE" + fmtChunk(1, 2, 8000, 16) + "data" + le32(400) + le16(16384) +
                       le16(uint16_t(-32768)) + le16(7));
  wavData d;
  std::string error;
  ASSERT_TRUE(readWavFile(path, &d, &error)) << error;
  ASSERT_EQ(d.frames.size(), 2u);
  EXPECT_FLOAT_EQ(d.frames[0], 0.5f);
  EXPECT_FLOAT_EQ(d.frames[1], -1.0f);

  // Channels past the second are dropped.
  writeBytes(path, "RIFF" + le32(48) + "WAVE" + fmtChunk(1, 3, 8000, 16) + "data" + le32(12) + le16(8192) +
                       le16(16384) + le16(32767) + le16(1) + le16(2) + le16(3));
  ASSERT_TRUE(readWavFile(path, &d, &error)) << error;
  EXPECT_EQ(d.channels, 3);
  ASSERT_EQ(d.frames.size(), 4u);
  EXPECT_FLOAT_EQ(d.frames[0], 0.25f);
  EXPECT_FLOAT_EQ(d.frames[1], 0.5f);
  EXPECT_FLOAT_EQ(d.frames[2], 1 / 32768.0f);
  EXPECT_FLOAT_EQ(d.frames[3], 2 / 32768.0f);
}

TEST(WavFile, WrittenFloatFilesComeBackExactlyAndSoxAgrees) {
  tempDir dir;
  const std::string path = dir.path + "/out.wav";
  std::vector<float> frames(1000 * 2);
  for (size_t i = 0; i < frames.size(); i++) frames[i] = std::sin(0.01f * i) * 1.5f;  // floats are not clamped
  {
    wavWriter w;
    ASSERT_TRUE(w.open(path, 32000));
    // Two writes that together hold all 1000 frames in order; the second starts at float 1200,
    // which is frame 600 of the interleaved stereo data.
    w.write(frames.data(), 600);
    w.write(frames.data() + 1200, 400);
  }
  wavData d;
  std::string error;
  ASSERT_TRUE(readWavFile(path, &d, &error)) << error;
  EXPECT_EQ(d.sampleRate, 32000);
  // The floats come back bit for bit, the 1.5 peaks included.
  EXPECT_EQ(d.frames, frames);
  if (haveSox()) {
    // soxi -s prints the length in samples per channel, so an intact header gives 1000.
    FILE* p = popen(("soxi -s '" + path + "' 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, p));
    pclose(p);
    EXPECT_STREQ(line, "1000\n");
  }
  wavWriter w;
  // Opening fails when the directory does not exist.
  EXPECT_FALSE(w.open(dir.path + "/no/such/dir.wav", 48000));
}

}  // namespace
