// Ogg Vorbis data files made by oggenc, compared with what sox decodes from
// the same file. sox goes through 16-bit integers, so the two agree to about
// one step of 1/32768.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/fileSlot.h"
#include "tests/files_fixtures.h"

using namespace filesTest;

// Runs once per channel count. "1000s" makes sox synthesize 1000 frames, so the slot should
// deliver 1000 × channels interleaved items, and sox's raw decode holds two bytes per item: 2000 ×
// channels bytes.
TEST(FileSlotOgg, OggencFilesMatchSoxDecodingFrameForFrame) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    scratchDir dir;
    // The upper-case extension must still give kSlotOgg under kOpenDetect.
    std::string wav = dir.path("src.wav"), ogg = dir.path("tone.OGG");
    runTool("sox -r 22050 -c " + std::to_string(channels) + " -n -b 16 " + wav +
            " synth 1000s sine 440 sine 1200 vol 0.8");
    runTool("oggenc -Q -o " + ogg + " " + wav);
    runTool("sox " + ogg + " -t raw -e signed -b 16 " + dir.path("sox.raw"));
    std::vector<uint8_t> raw = readFile(dir.path("sox.raw"));
    ASSERT_EQ(raw.size(), 2000u * channels);

    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, ogg.c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.slotKind, kSlotOgg);
    EXPECT_EQ(slot.channels, channels);
    EXPECT_EQ(slot.sampleRate, 22050);
    EXPECT_EQ(slot.remaining, 1000u * channels);
    std::vector<double> items = readAll(&slot);
    ASSERT_EQ(items.size(), 1000u * channels);
    double worst = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      // Item i lines up with the i-th little-endian 16-bit sample of sox's interleaved output,
      // scaled by 1/32768.
      int s = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
      worst = std::max(worst, std::fabs(items[i] - s / 32768.0));
    }
    // Allows one and a half steps of 1/32768 between the two decodings.
    EXPECT_LE(worst, 1.5 / 32768);
    EXPECT_EQ(slot.remaining, 0u);
    EXPECT_EQ(slot.oggEnded, 1);

    // Rewinding seeks the stream back to its first sample.
    fileSlotRewind(&slot);
    // Rewind clears oggEnded and refills remaining, so a second full read must equal the first
    // exactly.
    EXPECT_EQ(slot.oggEnded, 0);
    EXPECT_EQ(slot.remaining, 1000u * channels);
    std::vector<double> again = readAll(&slot);
    EXPECT_EQ(again, items);
  }
}

TEST(FileSlotOgg, FileTheDecoderRejectsIsReadAsRawFloats) {
  scratchDir dir;
  // Twelve bytes are read as three raw 32-bit floats. The first item is the tag's own bytes, which
  // is why only items 1 and 2 are checked, and channels stays 0.
  std::vector<uint8_t> junk = bytes().tag("OggS").f32(0.75f).f32(2.0f).b;
  writeFile(dir.path("bad.ogg"), junk);
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("bad.ogg").c_str(), kOpenDetect), 1);
  EXPECT_EQ(slot.slotKind, kSlotSample);
  EXPECT_STREQ(slot.openProblem, "not an Ogg Vorbis stream");
  EXPECT_EQ(slot.channels, 0);
  EXPECT_EQ(slot.remaining, 3u);
  std::vector<double> items = readAll(&slot);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1], 0.75);
  EXPECT_EQ(items[2], 2.0);
}

TEST(FileSlotOgg, TruncatedStreamEndsEarlyWithoutCrashing) {
  scratchDir dir;
  std::string wav = dir.path("src.wav"), ogg = dir.path("cut.ogg");
  // -R makes sox's noise repeatable. Three seconds at 8000 Hz in stereo is 48000 items, the bound
  // the cut file must stay under.
  runTool("sox -R -r 8000 -c 2 -n -b 16 " + wav + " synth 3 whitenoise vol 0.5");
  runTool("oggenc -Q -o " + ogg + " " + wav);
  std::vector<uint8_t> file = readFile(ogg);
  file.resize(file.size() * 2 / 3);
  writeFile(ogg, file);
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, ogg.c_str(), kOpenDetect), 1);
  ASSERT_EQ(slot.slotKind, kSlotOgg);
  std::vector<double> items = readAll(&slot);
  EXPECT_GT(items.size(), 0u);
  EXPECT_LT(items.size(), 48000u);
  EXPECT_EQ(slot.oggEnded, 1);
}
