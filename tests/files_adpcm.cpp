// Microsoft ADPCM data files made by sox. A small reference decoder here,
// written block by block from the published algorithm, checks our streaming
// decoder exactly; the same reference with the prediction rounded down (as
// sox does it) must match sox's own decoding exactly, which proves that the
// reference parses blocks and orders items the way real files need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "effects/fileSlot.h"
#include "tests/files_fixtures.h"

using namespace filesTest;

namespace {

struct wavData {
  int channels = 0;
  int blockAlign = 0;
  std::vector<uint8_t> data;
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

wavData parseWav(const std::vector<uint8_t>& file) {
  wavData out;
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = le32(file, at + 4);
    if (memcmp(&file[at], "fmt ", 4) == 0) {
      out.channels = file[at + 10] | (file[at + 11] << 8);
      out.blockAlign = file[at + 20] | (file[at + 21] << 8);
    } else if (memcmp(&file[at], "data", 4) == 0) {
      out.data.assign(file.begin() + at + 8, file.begin() + std::min<size_t>(file.size(), at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

// Reference decoder: whole blocks, samples in file order.
std::vector<int> referenceDecode(const wavData& w, bool floorDivision) {
  static const int coef1[7] = {256, 512, 0, 192, 240, 460, 392};
  static const int coef2[7] = {0, -256, 0, 64, 0, -208, -232};
  static const int adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  const int nch = w.channels;
  std::vector<int> out;
  auto s16 = [&](size_t at) { return static_cast<int>(static_cast<int16_t>(w.data[at] | (w.data[at + 1] << 8))); };
  for (size_t block = 0; block + 7 * nch <= w.data.size(); block += w.blockAlign) {
    int c1[2] = {}, c2[2] = {}, delta[2] = {}, h1[2] = {}, h2[2] = {};
    size_t p = block;
    bool bad = false;
    for (int ch = 0; ch < nch; ++ch, ++p) {
      if (w.data[p] > 6) bad = true;
      else c1[ch] = coef1[w.data[p]], c2[ch] = coef2[w.data[p]];
    }
    if (bad) break;
    for (int ch = 0; ch < nch; ++ch, p += 2) delta[ch] = s16(p);
    for (int ch = 0; ch < nch; ++ch, p += 2) h1[ch] = s16(p);
    for (int ch = 0; ch < nch; ++ch, p += 2) h2[ch] = s16(p);
    for (int ch = 0; ch < nch; ++ch) out.push_back(h2[ch]);
    for (int ch = 0; ch < nch; ++ch) out.push_back(h1[ch]);
    size_t end = std::min(w.data.size(), block + w.blockAlign);
    int n = 0;
    for (; p < end; ++p) {
      for (int nibble : {w.data[p] >> 4, w.data[p] & 15}) {
        int ch = n++ % nch;
        int sum = h1[ch] * c1[ch] + h2[ch] * c2[ch];
        int prediction = floorDivision ? (sum >> 8) : sum / 256;
        int s = std::clamp(prediction + (nibble >= 8 ? nibble - 16 : nibble) * delta[ch], -32768, 32767);
        h2[ch] = h1[ch];
        h1[ch] = s;
        delta[ch] = std::max(16, delta[ch] * adapt[nibble] / 256);
        out.push_back(s);
      }
    }
  }
  return out;
}

double pcm16(int s) { return s < 0 ? s / 32768.0 : s / 32767.0; }

}  // namespace

TEST(FileSlotAdpcm, SoxFilesDecodeLikeTheReferenceAndSoxAgreesWithItsFloorVariant) {
  struct soxCase { int channels; const char* signal; };
  for (soxCase c : {soxCase{1, "sine 200-3000"}, soxCase{2, "sine 300-2500 square 440"}}) {
    SCOPED_TRACE(c.channels);
    scratchDir dir;
    std::string wav = dir.path("ad.wav");
    runTool("sox -R -r 16000 -c " + std::to_string(c.channels) + " -n -e ms-adpcm " + wav + " synth 0.7 " +
            c.signal + " vol 0.9");
    runTool("sox " + wav + " -t raw -e signed -b 16 " + dir.path("sox.raw"));
    wavData w = parseWav(readFile(wav));
    ASSERT_EQ(w.channels, c.channels);
    ASSERT_GT(w.blockAlign, 7 * c.channels);

    std::vector<int> truncating = referenceDecode(w, false);
    std::vector<int> flooring = referenceDecode(w, true);
    std::vector<uint8_t> soxRaw = readFile(dir.path("sox.raw"));
    std::vector<int> soxSamples;
    for (size_t i = 0; i + 1 < soxRaw.size(); i += 2) soxSamples.push_back(static_cast<int16_t>(soxRaw[i] | (soxRaw[i + 1] << 8)));
    ASSERT_GT(soxSamples.size(), 4000u);
    // sox stops at the sample count it wrote; the last block carries padding.
    ASSERT_GE(flooring.size(), soxSamples.size());
    EXPECT_TRUE(std::equal(soxSamples.begin(), soxSamples.end(), flooring.begin()));

    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, wav.c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.bits, 4);
    EXPECT_EQ(slot.isAdpcm, 1);
    EXPECT_EQ(slot.channels, c.channels);
    EXPECT_EQ(slot.sampleRate, 16000);
    // Whole blocks only: two items per byte, less six header bytes per channel.
    size_t blocks = (w.data.size() + w.blockAlign - 1) / w.blockAlign;
    EXPECT_EQ(slot.remaining, 2 * (w.data.size() - 6 * c.channels * blocks));
    std::vector<double> items = readAll(&slot);
    ASSERT_EQ(items.size(), truncating.size());
    size_t differ = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      ASSERT_EQ(items[i], pcm16(truncating[i])) << i;
      differ += truncating[i] != flooring[i];
    }
    // The rounding of the prediction is what tells the two apart.
    EXPECT_GT(differ, 0u);

    // Rewinding restarts at the first block with fresh decoder state.
    fileSlotRewind(&slot);
    EXPECT_EQ(slot.remaining, slot.total);
    std::vector<double> again = readAll(&slot, 3000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), items.begin()));
  }
}

TEST(FileSlotAdpcm, BadOrShortBlocksEndTheData) {
  // Mono, block align 9: a 7-byte header and two bytes of nibbles.
  auto block = [](int predictor) {
    return bytes().u8(predictor).u16(16).u16(100).u16(50).u8(0x17).u8(0x9f).b;
  };
  auto withoutLastByte = [](std::vector<uint8_t> b) {
    b.pop_back();
    return b;
  };
  struct adpcmCase { const char* name; std::vector<uint8_t> data; size_t items; };
  const std::vector<adpcmCase> cases = {
      {"two good blocks", bytes().raw(block(0)).raw(block(6)).b, 12},
      {"predictor index 7", bytes().raw(block(1)).raw(block(7)).raw(block(1)).b, 6},
      {"header cut short", bytes().raw(block(1)).u8(1).u16(16).b, 6},
      {"nibbles cut short", withoutLastByte(bytes().raw(block(2)).raw(block(2)).b), 10},
  };
  for (const adpcmCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t>& data = c.data;
    scratchDir dir;
    writeFile(dir.path("a.wav"), bytes().fmt(2, 1, 8000, 9, 4).tag("data").u32(data.size()).raw(data).riff());
    wavData w{1, 9, data};
    std::vector<int> reference = referenceDecode(w, false);
    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, dir.path("a.wav").c_str(), kOpenDetect), 1);
    std::vector<double> items = readAll(&slot);
    ASSERT_EQ(items.size(), c.items);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], pcm16(reference[i])) << i;
    // Once ended, further reads deliver nothing and leave the cell alone.
    double cell = 42;
    EXPECT_FALSE(fileSlotReadValue(&slot, &cell));
    EXPECT_EQ(cell, 42);
  }
}

TEST(FileSlotAdpcm, FirstItemsOfABlockAreTheOlderHistoryThenTheNewer) {
  // Stereo, no nibbles (block align 14): items are history 2 of both
  // channels, then history 1 of both.
  std::vector<uint8_t> data = bytes().u8(0).u8(0).u16(16).u16(16).u16(1000).u16(2000).u16(3000).u16(0x8000).b;
  scratchDir dir;
  writeFile(dir.path("h.wav"), bytes().fmt(2, 2, 8000, 14, 4).tag("data").u32(data.size()).raw(data).riff());
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, dir.path("h.wav").c_str(), kOpenDetect), 1);
  EXPECT_EQ(slot.remaining, 4u);
  EXPECT_EQ(readAll(&slot), (std::vector<double>{3000 / 32767.0, -1, 1000 / 32767.0, 2000 / 32767.0}));
}
