// The WAV reading and writing of offline renders, on hand-made files that
// show the header rules: chunk walking and padding, extensible headers,
// sizes that run past the end, and what the written file looks like.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/wavFile.h"

namespace {

using bytes = std::vector<unsigned char>;

// Little-endian writers, as every RIFF field is stored.
void add16(bytes& b, uint32_t v) { b.push_back(v & 0xff); b.push_back(v >> 8 & 0xff); }
void add32(bytes& b, uint32_t v) { add16(b, v & 0xffff); add16(b, v >> 16); }
void addId(bytes& b, const char* id) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<unsigned char>(id[i]));
}

// The 16-byte PCM fmt body; block align is channels × bits / 8, so 24-bit stereo gives 6.
bytes fmtBody(int tag, int channels, int rate, int bits) {
  bytes f;
  add16(f, tag);
  add16(f, channels);
  add32(f, rate);
  add32(f, rate * channels * bits / 8);
  add16(f, channels * bits / 8);
  add16(f, bits);
  return f;
}

// An extensible fmt body: the base 16 bytes with tag 0xFFFE, then an extension size of 22, valid
// bits, a channel mask, the subformat and a fixed 14-byte tail. Flipping the tail's last byte
// gives the "unknown extensible subformat" case.
bytes extensibleBody(int subformat, int channels, int rate, int bits, bool goodGuid = true) {
  bytes f = fmtBody(0xFFFE, channels, rate, bits);
  add16(f, 22);
  add16(f, bits);
  add32(f, channels == 2 ? 3 : 4);
  add16(f, subformat);
  const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 14);
  if (!goodGuid) f.back() ^= 1;
  return f;
}

// UINT32_MAX − 1 marks "use the body's size"; an odd body gets a pad byte that its size field does
// not count.
void addChunk(bytes& b, const char* id, const bytes& body, uint32_t size = UINT32_MAX - 1) {
  addId(b, id);
  add32(b, size == UINT32_MAX - 1 ? body.size() : size);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// The RIFF size is patched in after all chunks: total length minus the 8 bytes of "RIFF" and the
// size itself. The memcpy stores it in host byte order.
bytes riff(const std::vector<std::pair<const char*, bytes>>& chunks) {
  bytes b;
  addId(b, "RIFF");
  add32(b, 0);
  addId(b, "WAVE");
  for (auto& [id, body] : chunks) addChunk(b, id, body);
  const uint32_t size = b.size() - 8;
  std::memcpy(&b[4], &size, 4);
  return b;
}

class WavFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_wav_XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Every entry but "." and ".." is unlinked, hidden names included, so that rmdir can succeed.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")))
          unlink((dir + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  std::string write(const std::string& name, const bytes& b) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
  }
  // A missing file reads as empty, which the tests use to show nothing exists at a path yet.
  static bytes read(const std::string& path) {
    bytes b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return b;
  }
  // Lists what is in the directory, so leftover temporary files show up.
  std::vector<std::string> names() {
    std::vector<std::string> n;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) n.push_back(e->d_name);
      closedir(d);
    }
    return n;
  }
  std::string dir;
};

TEST_F(WavFiles, WalksPastOtherChunksWithTheirPadding) {
  const bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  // The 5-byte LIST and the 3-byte junk body are each padded to an even size; the reader must skip
  // those pad bytes to find fmt and data. 8 data bytes of 4-byte frames are 2 frames.
  const std::string path = write("a.wav", riff({{"LIST", bytes(5, 'x')},
                                                {"fmt ", fmtBody(1, 2, 44100, 16)},
                                                {"junk", bytes(3, 0)},
                                                {"data", data}}));
  wavInput in;
  ASSERT_EQ(openWavInput(in, path), "");
  EXPECT_EQ(in.format.bps, 16);
  EXPECT_EQ(in.format.channels, 2);
  EXPECT_EQ(in.format.sampleRate, 44100);
  EXPECT_EQ(in.frames, 2u);
  bytes got(8);
  // Asking for 10 frames returns the 2 there are; the next read returns 0 at the end.
  EXPECT_EQ(readWavFrames(in, got.data(), 10), 2);
  EXPECT_EQ(got, data);
  EXPECT_EQ(readWavFrames(in, got.data(), 10), 0);
}

// bps is a host code: PCM keeps its bit depth and 32-bit float is reported as 33, whether the tag
// is plain or extensible.
TEST_F(WavFiles, FormatsAndTheirHostCodes) {
  struct Case { bytes fmt; int bps; const char* error; };
  const Case cases[] = {
      {fmtBody(1, 1, 8000, 16), 16, ""},
      {fmtBody(1, 2, 8000, 24), 24, ""},
      {fmtBody(1, 2, 8000, 32), 32, ""},
      {fmtBody(3, 2, 8000, 32), 33, ""},
      {extensibleBody(1, 2, 96000, 24), 24, ""},
      {extensibleBody(3, 1, 96000, 32), 33, ""},
      {fmtBody(1, 1, 8000, 8), 0, "8-bit PCM is not supported (16, 24 or 32 bits)"},
      {fmtBody(3, 1, 8000, 64), 0, "64-bit float is not supported (32 bits only)"},
      {fmtBody(6, 1, 8000, 8), 0, "format 0x0006 is not supported (PCM or float only)"},
      {fmtBody(1, 3, 8000, 16), 0, "3 channels are not supported (1 or 2)"},
      {fmtBody(1, 0, 8000, 16), 0, "0 channels are not supported (1 or 2)"},
      {fmtBody(1, 1, 0, 16), 0, "malformed fmt chunk (sample rate)"},
      {extensibleBody(1, 2, 8000, 16, false), 0, "unknown extensible subformat"},
      {bytes(10, 0), 0, "malformed fmt chunk"},
  };
  for (const Case& c : cases) {
    const std::string path = write("f.wav", riff({{"fmt ", c.fmt}, {"data", bytes(12, 0)}}));
    wavInput in;
    EXPECT_EQ(openWavInput(in, path), c.error);
    if (!*c.error) {
      EXPECT_EQ(in.format.bps, c.bps);
    }
  }
  // A block align that does not match the channels and bits.
  bytes odd = fmtBody(1, 2, 8000, 16);
  // Byte 12 of the fmt body is the low byte of block align; 3 does not match 2 × 16 / 8 = 4.
  odd[12] = 3;
  wavInput in;
  EXPECT_EQ(openWavInput(in, write("g.wav", riff({{"fmt ", odd}, {"data", bytes(12, 0)}}))),
            "malformed fmt chunk (block align)");
}

TEST_F(WavFiles, BrokenFilesNameTheirFault) {
  wavInput in;
  EXPECT_EQ(openWavInput(in, dir + "/missing.wav"), "No such file or directory");
  EXPECT_EQ(openWavInput(in, dir), "is a directory");
  EXPECT_EQ(openWavInput(in, write("t.wav", bytes{'h', 'e', 'l', 'l', 'o'})), "not a WAV file");
  EXPECT_EQ(openWavInput(in, write("n.wav", riff({{"data", bytes(4, 0)}}))),
            "no fmt chunk (not a WAV file)");
  EXPECT_EQ(openWavInput(in, write("d.wav", riff({{"fmt ", fmtBody(1, 1, 8000, 16)}}))),
            "no data chunk");
  bytes cut = riff({{"fmt ", fmtBody(1, 1, 8000, 16)}});
  addId(cut, "fmt ");
  add32(cut, 16);  // a second chunk header whose body is missing
  // A second fmt header with no body ends the walk without a data chunk, and that is the error
  // reported.
  EXPECT_EQ(openWavInput(in, write("c.wav", cut)), "no data chunk");
}

TEST_F(WavFiles, DataSizesPastTheEndMeanUpToTheEnd) {
  // As written by programs streaming to a pipe: size unknown (all ones).
  bytes b = riff({{"fmt ", fmtBody(1, 2, 8000, 16)}});
  addId(b, "data");
  add32(b, 0xFFFFFFFF);
  // 23 bytes of 4-byte frames give 5 frames; the 3 bytes left over are not counted.
  for (int i = 0; i < 4 * 5 + 3; i++) b.push_back(static_cast<unsigned char>(i));  // 5 frames and a bit
  wavInput in;
  ASSERT_EQ(openWavInput(in, write("s.wav", b)), "");
  EXPECT_EQ(in.frames, 5u);  // the partial frame at the end is dropped
  // Data before the format chunk.
  bytes early;
  // The RIFF size is left 0 here, and data comes before fmt: the walk still finds both, and 6
  // bytes of mono 16-bit are 3 frames.
  addId(early, "RIFF");
  add32(early, 0);
  addId(early, "WAVE");
  addChunk(early, "data", bytes(6, 7));
  addChunk(early, "fmt ", fmtBody(1, 1, 8000, 16));
  ASSERT_EQ(openWavInput(in, write("e.wav", early)), "");
  EXPECT_EQ(in.frames, 3u);
  bytes got(6);
  EXPECT_EQ(readWavFrames(in, got.data(), 3), 3);
  EXPECT_EQ(got, bytes(6, 7));
}

TEST_F(WavFiles, OutputKeepsTheFormatChunkAndAddsFactForFloat) {
  wavSampleFormat format;
  format.fmtChunk = extensibleBody(3, 1, 48000, 32);
  format.formatTag = 0xFFFE;
  format.channels = 1;
  format.blockAlign = 4;
  format.bps = 33;
  const std::string path = dir + "/out.wav";
  {
    wavOutput out;
    // The declared frame count is 3, matching what is written; the fmt chunk is copied as given,
    // and float output gets a fact chunk holding that count.
    ASSERT_EQ(createWavOutput(out, path, format, 3), "");
    const bytes samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(writeWavFrames(out, samples.data(), 3), "");
    // Nothing carries the final name before the file is complete.
    EXPECT_EQ(read(path), bytes());
    ASSERT_EQ(finishWavOutput(out), "");
  }
  bytes fact;
  add32(fact, 3);
  EXPECT_EQ(read(path), riff({{"fmt ", format.fmtChunk},
                              {"fact", fact},
                              {"data", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}));
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
}

TEST_F(WavFiles, OddDataIsPaddedAndSizesFollowWhatWasWritten) {
  wavSampleFormat format;
  format.fmtChunk = fmtBody(1, 1, 8000, 24);
  format.formatTag = 1;
  format.channels = 1;
  format.blockAlign = 3;
  format.bps = 24;
  const std::string path = dir + "/odd.wav";
  wavOutput out;
  // 10 frames are declared but only one arrives: the sizes follow what was written, so data says
  // 3.
  ASSERT_EQ(createWavOutput(out, path, format, 10), "");  // fewer frames arrive
  const bytes samples = {1, 2, 3};
  ASSERT_EQ(writeWavFrames(out, samples.data(), 1), "");
  ASSERT_EQ(finishWavOutput(out), "");
  EXPECT_EQ(read(path), riff({{"fmt ", format.fmtChunk}, {"data", samples}}));
  // riff() pads the odd chunk too; the data size field says 3.
  const bytes written = read(path);
  // The 3-byte data chunk is followed by a pad byte, making the file length even.
  EXPECT_EQ(written.size() % 2, 0u);
  EXPECT_EQ(written[40], 3);
}

TEST_F(WavFiles, AnAbandonedOutputLeavesNothing) {
  wavSampleFormat format;
  format.fmtChunk = fmtBody(1, 2, 8000, 16);
  format.formatTag = 1;
  format.channels = 2;
  format.blockAlign = 4;
  format.bps = 16;
  write("keep.wav", bytes{1, 2, 3});
  {
    wavOutput out;
    // While the output is open a second file sits beside keep.wav; destroying it unfinished
    // removes that file and leaves keep.wav's bytes as they were.
    ASSERT_EQ(createWavOutput(out, dir + "/keep.wav", format, 1), "");
    EXPECT_EQ(names().size(), 2u);
  }  // destroyed unfinished
  EXPECT_EQ(names(), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(read(dir + "/keep.wav"), (bytes{1, 2, 3}));
  wavOutput out;
  // Failures come back as the error text, and no file is left behind.
  EXPECT_EQ(createWavOutput(out, dir + "/no/such/dir.wav", format, 1), "No such file or directory");
  EXPECT_EQ(createWavOutput(out, dir + "/", format, 1), "is a directory");
}

}  // namespace
