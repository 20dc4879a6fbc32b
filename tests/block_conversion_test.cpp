// The sample conversion rules at their boundaries, and the recorder's
// little-endian output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "app/recording.h"
#include "effects/sampleConversion.h"

namespace {

// The buffer starts at four zeroed bytes, the widest format tested, so every conversion has room.
// It is then cut to that format's size: 3 bytes for 24-bit, 4 for the 32-bit and float (33)
// formats.
std::vector<unsigned char> bytesOf(int bps, double x) {
  std::vector<unsigned char> b(4, 0);
  sampleFromDouble(b.data(), bps, x);
  b.resize(bytesPerSample(bps));
  return b;
}

// For 16 and 24 bits, negatives divide by 2^(n-1) and positives by 2^(n-1)-1, so both extremes
// land on exactly ±1. For example, -1 becomes -1/32768 and 1 becomes 1/32767. 32-bit divides by
// 2^31 both ways, so INT32_MAX stays just below 1.
TEST(SampleConversion, IntegersToDouble) {
  struct Case { int bps; int32_t sample; double expected; };
  const Case cases[] = {
      {16, -32768, -1.0},          {16, 32767, 1.0},
      {16, 0, 0.0},                {16, -1, -1.0 / 32768},
      {16, 1, 1.0 / 32767},        {16, 16384, 16384.0 / 32767},
      {24, -8388608, -1.0},        {24, 8388607, 1.0},
      {24, -1, -1.0 / 8388608},    {24, 1, 1.0 / 8388607},
      {32, INT32_MIN, -1.0},       {32, INT32_MAX, 2147483647.0 / 2147483648.0},
      {32, 1 << 30, 0.5},          {32, -(1 << 30), -0.5},
  };
  for (const Case& c : cases) {
    unsigned char b[4] = {};
    // 16- and 32-bit samples are laid out in native order by memcpy. 24-bit samples go through
    // store24.
    if (c.bps == 16) { int16_t s = static_cast<int16_t>(c.sample); std::memcpy(b, &s, 2); }
    if (c.bps == 24) store24(b, c.sample);
    if (c.bps == 32) std::memcpy(b, &c.sample, 4);
    // The expected quotients are computed by the same exact division, so an exact comparison of
    // doubles is used instead of a tolerance.
    EXPECT_EQ(sampleToDouble(b, c.bps), c.expected) << c.bps << "-bit " << c.sample;
  }
}

// The positive side scales by 2^(n-1)-1 and the negative side by 2^(n-1), then rounds half away
// from zero. For 16 bits, 0.5*32767 = 16383.5 becomes 16384, and -0.5*32768 = -16384.
// 0.99999*32767 ≈ 32766.7 becomes 32767. NaN gives 0.
TEST(SampleConversion, DoubleToIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { int bps; double x; int64_t expected; };
  const Case cases[] = {
      // 16-bit: clamps at both ends, nearest() rounds half away from zero.
      {16, 1.0, 32767},      {16, -1.0, -32768},   {16, 0.5, 16384},
      {16, -0.5, -16384},    {16, 2.5, 32767},     {16, -7.0, -32768},
      {16, 0.0, 0},          {16, 1e-9, 0},        {16, -1e-9, 0},
      {16, 0.99999, 32767},  {16, nan, 0},
      // 24-bit.
      {24, 1.0, 8388607},    {24, -1.0, -8388608}, {24, 0.5, 4194304},
      {24, -0.5, -4194304},  {24, 3.0, 8388607},   {24, nan, 0},
      // 32-bit scales by 2^31 both ways and saturates just below 1.0.
      {32, 1.0, INT32_MAX},  {32, -1.0, INT32_MIN}, {32, 0.5, 1 << 30},
      {32, -0.5, -(1 << 30)}, {32, 0.9999999999, INT32_MAX},
      {32, -0.9999999999, -2147483648LL + 0}, {32, nan, 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> b = bytesOf(c.bps, c.x);
    int64_t got = 0;
    if (c.bps == 16) { int16_t s; std::memcpy(&s, b.data(), 2); got = s; }
    // load24 sign-extends the three bytes back into a full int.
    if (c.bps == 24) got = load24(b.data());
    if (c.bps == 32) { int32_t s; std::memcpy(&s, b.data(), 4); got = s; }
    EXPECT_EQ(got, c.expected) << c.bps << "-bit from " << c.x;
  }
}

// Layout is lowest byte first. The top byte's high bit carries the sign, so a top byte of 0x80
// reads as -8388608.
TEST(SampleConversion, TwentyFourBitLayoutAndSignExtension) {
  const unsigned char minusOne[3] = {0xff, 0xff, 0xff};
  const unsigned char lowest[3] = {0x00, 0x00, 0x80};
  const unsigned char highest[3] = {0xff, 0xff, 0x7f};
  const unsigned char small[3] = {0x01, 0x02, 0x03};
  EXPECT_EQ(load24(minusOne), -1);
  EXPECT_EQ(load24(lowest), -8388608);
  EXPECT_EQ(load24(highest), 8388607);
  EXPECT_EQ(load24(small), 0x030201);
  EXPECT_EQ(bytesOf(24, -1.0), std::vector<unsigned char>({0x00, 0x00, 0x80}));
  EXPECT_EQ(bytesOf(24, 1.0), std::vector<unsigned char>({0xff, 0xff, 0x7f}));
}

// Format 33 is a 4-byte float that is neither scaled nor clamped. The only change is rounding to
// float precision, which is why 0.1 is compared as float(0.1).
TEST(SampleConversion, FloatPassesUnclamped) {
  for (double x : {1.5, -3.25, 1e30, 0.1}) {
    std::vector<unsigned char> b = bytesOf(33, x);
    float f;
    std::memcpy(&f, b.data(), 4);
    EXPECT_EQ(f, static_cast<float>(x));
    EXPECT_EQ(sampleToDouble(b.data(), 33), static_cast<double>(static_cast<float>(x)));
  }
}

// Reading and writing back must never change a sample, or an effect that
// does nothing would still alter the sound.
TEST(SampleConversion, EveryIntegerSampleSurvivesTheRoundTrip) {
  unsigned char b[4];
  for (int s = -32768; s <= 32767; s++) {
    const int16_t v = static_cast<int16_t>(s);
    std::memcpy(b, &v, 2);
    sampleFromDouble(b, 16, sampleToDouble(b, 16));
    int16_t back;
    std::memcpy(&back, b, 2);
    // ASSERT ends the test at the first mismatch, so a broken conversion does not report millions
    // of failures.
    ASSERT_EQ(back, v);
  }
  for (int32_t s = -8388608; s <= 8388607; s++) {
    store24(b, s);
    sampleFromDouble(b, 24, sampleToDouble(b, 24));
    ASSERT_EQ(load24(b), s);
  }
  // 65521 steps through the full int32 range, and each step also checks its neighbour s+1. The
  // counter is int64_t so that adding the step past INT32_MAX cannot overflow.
  for (int64_t s = INT32_MIN; s <= INT32_MAX; s += 65521) {
    for (int64_t t : {s, s + 1}) {
      // The last step's s+1 can exceed INT32_MAX and is skipped.
      if (t > INT32_MAX) continue;
      const int32_t v = static_cast<int32_t>(t);
      std::memcpy(b, &v, 4);
      sampleFromDouble(b, 32, sampleToDouble(b, 32));
      int32_t back;
      std::memcpy(&back, b, 4);
      ASSERT_EQ(back, v);
    }
  }
}

// Only the formats accepted here are converted. An unsupported width such as 8 reads as silence
// (0.0).
TEST(SampleConversion, OnlyKnownFormatsAreProcessed) {
  EXPECT_TRUE(sampleFormatProcessed(16, 1));
  EXPECT_TRUE(sampleFormatProcessed(33, 2));
  EXPECT_FALSE(sampleFormatProcessed(8, 2));
  EXPECT_FALSE(sampleFormatProcessed(64, 2));
  EXPECT_FALSE(sampleFormatProcessed(16, 3));
  EXPECT_FALSE(sampleFormatProcessed(16, 0));
  const unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(sampleToDouble(b, 8), 0.0);
}

// The output is sized for the input, then shrunk to the byte count that convertForRecording
// returns. That count is half the input for float, since 4 bytes become 2.
std::vector<unsigned char> recorded(const void* data, size_t bytes, int bps) {
  std::vector<unsigned char> out(bytes);
  out.resize(convertForRecording(static_cast<const unsigned char*>(data), bytes, bps, out.data()));
  return out;
}

// Integer formats come out unchanged. 0x1234 is written as 34 12, and -2 as fe ff.
TEST(Recording, IntegersAreWrittenLittleEndian) {
  const int16_t s16[3] = {0x1234, -2, 32767};
  EXPECT_EQ(recorded(s16, sizeof s16, 16),
            std::vector<unsigned char>({0x34, 0x12, 0xfe, 0xff, 0xff, 0x7f}));
  const int32_t s32[2] = {0x01020304, INT32_MIN};
  EXPECT_EQ(recorded(s32, sizeof s32, 32),
            std::vector<unsigned char>({4, 3, 2, 1, 0, 0, 0, 0x80}));
  const unsigned char s24[6] = {1, 2, 3, 0xff, 0xff, 0x80};
  EXPECT_EQ(recorded(s24, sizeof s24, 24), std::vector<unsigned char>(s24, s24 + 6));
}

// 0.5 becomes 0x4000 and -0.5 becomes 0xc000. 1.7 clamps to 0x7fff and -2.0 clamps to 0x8000.
TEST(Recording, FloatBecomesClamped16Bit) {
  const float f[6] = {0.5f, -0.5f, 1.0f, -1.0f, 1.7f, -2.0f};
  EXPECT_EQ(recorded(f, sizeof f, 33),
            std::vector<unsigned char>({0x00, 0x40, 0x00, 0xc0, 0xff, 0x7f, 0x00, 0x80,
                                        0xff, 0x7f, 0x00, 0x80}));
  // Larger than the staging buffer: every sample still arrives, in order.
  std::vector<float> many(10007);
  // i%7/8 cycles through 0 to 0.75 in steps of 1/8.
  for (size_t i = 0; i < many.size(); i++) many[i] = static_cast<float>(i % 7) / 8.0f;
  std::vector<unsigned char> out = recorded(many.data(), many.size() * 4, 33);
  ASSERT_EQ(out.size(), many.size() * 2);
  for (size_t i = 0; i < many.size(); i += 997) {
    const int16_t expected = doubleToPcm16(many[i]);
    // Rebuilds each 16-bit value from its low and high bytes.
    EXPECT_EQ(static_cast<int16_t>(out[2 * i] | out[2 * i + 1] << 8), expected) << i;
  }
}

}  // namespace
