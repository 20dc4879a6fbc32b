// Data file slots: PCM, ADPCM and Ogg files made by sox and oggenc, raw
// floats, state files, and hand-made WAV layouts that must fall back to raw
// floats or stop cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/fileSlot.h"
#include "tests/files_fixtures.h"

using namespace filesTest;

namespace {

// Reads four bytes at offset at as a little-endian 32-bit float, whatever the host's byte order.
// The top byte is widened to uint32_t before its shift so it cannot overflow int. Example: bytes
// 00 00 00 3f give 0x3f000000, which is 0.5.
float floatOf(const std::vector<uint8_t>& b, size_t at) {
  uint32_t u = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

// Turns bytes into little-endian 16-bit samples, with the cast to int16_t giving the sign: ff ff
// becomes -1, not 65535. A trailing odd byte is dropped because the loop needs i + 1 in range.
std::vector<int> int16sOf(const std::vector<uint8_t>& b) {
  std::vector<int> out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
  return out;
}

// Scales each side of zero on its own, so -32768 gives -1 and 32767 gives 1; -1 gives -1/32768, a
// little less than 1/32767.
double pcm16(int s) { return s < 0 ? s / 32768.0 : s / 32767.0; }

// One input for sox: the raw bytes, how sox should read them, and the items the slot must deliver.
struct pcmCase {
  const char* name;
  const char* soxInput;  // sox options describing the raw input
  std::vector<uint8_t> raw;
  int bits;
  std::vector<double> expected;
};

}  // namespace

// The 8-bit items are measured from the midpoint 127.5: 0 gives -1, 255 gives 1, and 128 gives
// 0.5/127.5. The 16-bit and 24-bit cases use a different scale on each side of zero.
TEST(FileSlotPcm, SoxFilesConvertEveryBitDepthToTheFullRange) {
  const std::vector<pcmCase> cases = {
      {"8-bit", "-e unsigned -b 8", {0, 255, 128, 127}, 8, {-1, 1, 0.5 / 127.5, -0.5 / 127.5}},
      {"16-bit", "-e signed -b 16", bytes().u16(0x8000).u16(32767).u16(0).u16(0xffff).u16(1).b, 16,
       {-1, 1, 0, -1 / 32768.0, 1 / 32767.0}},
      {"24-bit", "-e signed -b 24", bytes().u24(0x800000).u24(8388607).u24(0).u24(0xffffff).u24(1).b, 24,
       {-1, 1, 0, -1 / 8388608.0, 1 / 8388607.0}},
  };
  for (const pcmCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case keeps one case's in.raw and out.wav from reaching the next.
    scratchDir dir;
    writeFile(dir.path("in.raw"), c.raw);
    // wavpcm keeps sox from writing the extensible header for 24 bits.
    runTool("sox -t raw -r 11025 -c 1 " + std::string(c.soxInput) + " " + dir.path("in.raw") + " -t wavpcm " +
            dir.path("out.wav"));
    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, dir.path("out.wav").c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.slotKind, kSlotSample);
    EXPECT_EQ(slot.bits, c.bits);
    EXPECT_EQ(slot.channels, 1);
    EXPECT_EQ(slot.sampleRate, 11025);
    // Before any read, remaining counts every item in the data.
    EXPECT_EQ(slot.remaining, c.expected.size());
    std::vector<double> items = readAll(&slot);
    ASSERT_EQ(items.size(), c.expected.size());
    // A tolerance of 1e-15 still catches a wrong divisor, such as 32768 used for a positive
    // sample.
    for (size_t i = 0; i < items.size(); ++i) EXPECT_NEAR(items[i], c.expected[i], 1e-15) << i;
    EXPECT_EQ(slot.remaining, 0u);
  }
}

TEST(FileSlotPcm, StereoFramesInterleaveAndRewindStartsOver) {
  scratchDir dir;
  // In sox, "100s" means 100 samples, so two channels give 200 interleaved values, which is what
  // the size check below expects.
  runTool("sox -r 22050 -c 2 -n -b 16 " + dir.path("st.wav") + " synth 100s sine 440 sine 1000");
  // sox's own raw decoding of the same file gives the integers the slot's items are checked
  // against.
  runTool("sox " + dir.path("st.wav") + " -t raw -e signed -b 16 " + dir.path("st.raw"));
  std::vector<int> expected = int16sOf(readFile(dir.path("st.raw")));
  ASSERT_EQ(expected.size(), 200u);

  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("st.wav").c_str(), kOpenDetect), 1);
  EXPECT_EQ(slot.channels, 2);
  EXPECT_EQ(slot.sampleRate, 22050);
  // remaining counts single items across both channels, not frames.
  EXPECT_EQ(slot.remaining, 200u);
  std::vector<double> items = readAll(&slot);
  ASSERT_EQ(items.size(), 200u);
  // Exact equality holds because pcm16 divides in the same way the items are expected to be
  // scaled.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], pcm16(expected[i])) << i;

  // A rewind brings remaining back to the full count, and the next read returns the first item
  // again.
  fileSlotRewind(&slot);
  EXPECT_EQ(slot.remaining, 200u);
  // The sentinel 99 shows whether the read really wrote a value.
  double first = 99;
  ASSERT_TRUE(fileSlotReadValue(&slot, &first));
  EXPECT_EQ(first, pcm16(expected[0]));
}

TEST(FileSlotPcm, ExtensibleHeaderFromSoxReadsLikeThePlainOne) {
  // sox writes 24-bit files with the extensible format tag unless told not
  // to; both headers give the same items.
  scratchDir dir;
  // "10s" asks for 10 samples; with -b 24 and no wavpcm, sox writes the extensible header.
  runTool("sox -r 8000 -c 1 -n -b 24 " + dir.path("ext.wav") + " synth 10s sine 440");
  runTool("sox " + dir.path("ext.wav") + " -t wavpcm " + dir.path("plain.wav"));
  // Offset 20 is the format tag, after "RIFF", the size, "WAVE", "fmt " and the chunk size (5 × 4
  // bytes); the extensible tag 0xFFFE has FE as its low byte.
  ASSERT_EQ(readFile(dir.path("ext.wav"))[20], 0xFE) << "sox wrote no extensible header";
  fileSlot ext, plain;
  ASSERT_EQ(fileSlotOpen(&ext, dir.path("ext.wav").c_str(), kOpenDetect), 1);
  ASSERT_EQ(fileSlotOpen(&plain, dir.path("plain.wav").c_str(), kOpenDetect), 1);
  EXPECT_EQ(ext.bits, 24);
  EXPECT_EQ(ext.channels, 1);
  EXPECT_EQ(ext.sampleRate, 8000);
  // No openProblem means the file was taken as a WAV, not as raw floats.
  EXPECT_EQ(ext.openProblem, nullptr);
  EXPECT_EQ(ext.remaining, 10u);
  EXPECT_EQ(readAll(&ext), readAll(&plain));
}

// One hand-built file: bits 0 means it is expected to fall back to raw floats.
struct layoutCase {
  const char* name;
  std::vector<uint8_t> file;
  int bits;                  // 0: read as raw floats
  uint32_t remaining;        // after opening
  std::vector<double> items; // every item delivered (raw: checked against the bytes)
};

TEST(FileSlotPcm, HandMadeLayouts) {
  bytes twoSamples;
  // 32767 and 0x8000 are the two extremes, so a file read correctly gives exactly {1, -1}.
  twoSamples.u16(32767).u16(0x8000);
  const std::vector<layoutCase> cases = {
      {"plain", bytes().fmt(1, 1, 8000, 2, 16).tag("data").u32(4).raw(twoSamples.b).riff(), 16, 2, {1, -1}},
      {"odd chunk before fmt is padded",
       bytes().tag("junk").u32(3).u8(1).u8(2).u8(3).u8(0).fmt(1, 1, 8000, 2, 16).tag("data").u32(4).raw(twoSamples.b).riff(),
       16, 2, {1, -1}},
      {"longer odd fmt chunk",
       bytes().tag("fmt ").u32(19).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16).u16(0).u8(7).u8(0)
           .tag("data").u32(4).raw(twoSamples.b).riff(),
       16, 2, {1, -1}},
      {"odd chunk between fmt and data",
       bytes().fmt(1, 1, 8000, 1, 8).tag("LIST").u32(1).u8(9).u8(0).tag("data").u32(2).u8(255).u8(0).riff(), 8, 2, {1, -1}},
      {"truncated data keeps its promised count",
       bytes().fmt(1, 1, 8000, 2, 16).tag("data").u32(200).raw(twoSamples.b).u8(1).riff(), 16, 100, {1, -1}},
      {"chunks after the data are read as samples",
       bytes().fmt(1, 1, 8000, 2, 16).tag("data").u32(2).u16(32767).tag("x\0\0\0").riff(), 16, 1,
       {1, 120 / 32767.0, 0}},
      // The items go on into the fmt chunk behind the data, as into any
      // chunk after it.
      {"data before fmt", bytes().tag("data").u32(4).raw(twoSamples.b).fmt(1, 1, 8000, 2, 16).riff(), 16, 2,
       {1, -1, 0x6d66 / 32767.0, 0x2074 / 32767.0, 16 / 32767.0, 0, 1 / 32767.0, 1 / 32767.0, 8000 / 32767.0, 0,
        16000 / 32767.0, 0, 2 / 32767.0, 16 / 32767.0}},
      {"RIFF that is not WAVE", bytes().fmt(1, 1, 8000, 2, 16).tag("data").u32(4).raw(twoSamples.b).riff("AVI "), 0, 0, {}},
      {"fmt shorter than 16", bytes().tag("fmt ").u32(14).u16(1).u16(1).u32(8000).u32(16000).u16(2)
           .tag("data").u32(4).raw(twoSamples.b).riff(), 0, 0, {}},
      {"float format", bytes().fmt(3, 1, 8000, 4, 32).tag("data").u32(4).f32(0.5f).riff(), 32, 1, {0.5}},
      {"three channels", bytes().fmt(1, 3, 8000, 6, 16).tag("data").u32(6).raw(twoSamples.b).u16(0).riff(), 0, 0, {}},
      {"12-bit PCM", bytes().fmt(1, 1, 8000, 2, 12).tag("data").u32(4).raw(twoSamples.b).riff(), 0, 0, {}},
      {"ADPCM that is not 4-bit", bytes().fmt(2, 1, 8000, 256, 16).tag("data").u32(4).raw(twoSamples.b).riff(), 0, 0, {}},
      {"no data chunk", bytes().fmt(1, 1, 8000, 2, 16).tag("LIST").u32(4).u32(0).riff(), 0, 0, {}},
      {"fmt chunk size past the end", bytes().tag("fmt ").u32(0xfffffff0).u16(1).riff(), 0, 0, {}},
      {"only RIFF", bytes().tag("RIFF").u16(0).b, 0, 0, {}},
  };
  for (const layoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    scratchDir dir;
    // The name is written in mixed case, yet the "plain" case comes back with 16 bits, so the file
    // is still parsed as a WAV.
    writeFile(dir.path("odd.Wav"), c.file);
    fileSlot slot;
    // Open returns 1 even when the file falls back to raw floats; only the fields show the
    // difference.
    ASSERT_EQ(fileSlotOpen(&slot, dir.path("odd.Wav").c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.bits, c.bits);
    std::vector<double> items = readAll(&slot);
    // A file read as raw floats against its name says why.
    EXPECT_EQ(slot.openProblem != nullptr, c.bits == 0);
    // In the fallback, each 4 bytes of the whole file, header included, becomes one float. NaN is
    // checked with isnan because it never equals itself.
    if (c.bits == 0) {
      EXPECT_EQ(slot.channels, 0);
      EXPECT_EQ(slot.total, c.file.size() / 4);
      ASSERT_EQ(items.size(), c.file.size() / 4);
      for (size_t i = 0; i < items.size(); ++i) {
        double expected = floatOf(c.file, 4 * i);
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(items[i]));
        else EXPECT_EQ(items[i], expected) << i;
      }
    } else {
      // total is the count the data chunk declares, even when fewer bytes follow. In "truncated
      // data", 200 bytes declare 100 samples, and 98 remain after the two whole ones are read.
      EXPECT_EQ(slot.total, c.remaining);
      EXPECT_EQ(items, c.items);
      // Items can run past the declared count into later chunks, as in "chunks after the data"
      // (three items against a total of 1), so the expected remaining stops at 0.
      EXPECT_EQ(slot.remaining, c.remaining > items.size() ? c.remaining - items.size() : 0);
    }
  }
}

// Ten bytes hold two whole floats; the last two bytes never make an item.
TEST(FileSlotRaw, TenBytesGiveTwoFloatsAndTheRestIsNeverDelivered) {
  scratchDir dir;
  writeFile(dir.path("ten.raw"), bytes().f32(0.25f).f32(-3.5f).u16(0x3f80).b);
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("ten.raw").c_str(), kOpenDetect), 1);
  EXPECT_EQ(slot.remaining, 2u);
  double v = 7;
  ASSERT_TRUE(fileSlotReadValue(&slot, &v));
  EXPECT_EQ(v, 0.25);
  ASSERT_TRUE(fileSlotReadValue(&slot, &v));
  EXPECT_EQ(v, -3.5);
  EXPECT_EQ(slot.remaining, 0u);
  // A read at the end fails, leaves v as it was (-3.5), and keeps remaining at 0.
  EXPECT_FALSE(fileSlotReadValue(&slot, &v));
  EXPECT_EQ(v, -3.5);
  EXPECT_EQ(slot.remaining, 0u);
}

// Both a missing path and a directory return 0 and leave file null; a read on the closed slot
// fails without touching v.
TEST(FileSlotRaw, MissingFileOrDirectoryLeavesTheSlotClosed) {
  scratchDir dir;
  fileSlot slot;
  EXPECT_EQ(fileSlotOpen(&slot, dir.path("absent.wav").c_str(), kOpenDetect), 0);
  EXPECT_EQ(slot.file, nullptr);
  EXPECT_EQ(fileSlotOpen(&slot, dir.dir().c_str(), kOpenDetect), 0);
  EXPECT_EQ(slot.file, nullptr);
  double v = 3;
  EXPECT_FALSE(fileSlotReadValue(&slot, &v));
  EXPECT_EQ(v, 3);
}

TEST(FileSlotState, WrittenFloatsReadBackAsRawFloatsWhateverTheName) {
  scratchDir dir;
  std::string path = dir.path("state.wav");
  const std::vector<double> values = {0.5, -1e10, 3.25, 1.0 / 3};
  {
    fileSlot slot;
    // The write mode is chosen by the flag, not the name, so nothing is written but the floats.
    ASSERT_EQ(fileSlotOpen(&slot, path.c_str(), kOpenWrite), 1);
    EXPECT_EQ(slot.slotKind, kSlotWrite);
    for (double v : values) EXPECT_TRUE(fileSlotWriteValue(&slot, v));
    double cell = 9;
    // A slot opened for writing delivers no values.
    EXPECT_FALSE(fileSlotReadValue(&slot, &cell));
    fileSlotClose(&slot);
  }
  std::vector<uint8_t> file = readFile(path);
  // Four values stored as 32-bit floats make 16 bytes, with no header.
  ASSERT_EQ(file.size(), 16u);
  EXPECT_EQ(file[0], 0x00);  // 0.5f little-endian: 00 00 00 3f
  EXPECT_EQ(file[3], 0x3f);

  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, path.c_str(), kOpenRawFloats), 1);
  EXPECT_EQ(slot.bits, 0);
  std::vector<double> items = readAll(&slot);
  ASSERT_EQ(items.size(), values.size());
  // Each value comes back as its float rounding, so -1e10 and 1/3 are compared after the same
  // cast.
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(items[i], static_cast<float>(values[i]));
}

TEST(FileSlotState, ReopeningASlotClosesTheOldFileAndForgetsItsFormat) {
  scratchDir dir;
  runTool("sox -r 8000 -c 2 -n -b 16 " + dir.path("a.wav") + " synth 10s sine 440");
  writeFile(dir.path("b.raw"), bytes().f32(1.5f).b);
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("a.wav").c_str(), kOpenDetect), 1);
  // The second open replaces the stereo WAV, and the format fields go back to 0 for the raw file.
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("b.raw").c_str(), kOpenDetect), 1);
  EXPECT_EQ(slot.bits, 0);
  EXPECT_EQ(slot.channels, 0);
  EXPECT_EQ(slot.sampleRate, 0);
  EXPECT_EQ(readAll(&slot), std::vector<double>{1.5});
  fileSlotClose(&slot);
  // Closing clears file, so the second close finds nothing left to close.
  EXPECT_EQ(slot.file, nullptr);
  fileSlotClose(&slot);  // closing twice is harmless
}
