#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/ioProcs.h"
#include "tests/allocationCounter.h"

namespace {

// A hand-made device buffer: channels x frames floats, each sample
// channel * 1000 + frame + cycle * 4096 so any misplacement shows.
struct deviceBuffer {
  std::vector<float> samples;
  audioBuffer buffer;
  audioBufferList list;
  deviceBuffer(uint32_t channels, uint32_t frames, float fill = -7.0f)
      : samples(channels * frames, fill) {
    buffer = audioBuffer{channels, channels * frames * 4, samples.data()};
    list = audioBufferList{1, &buffer};
  }
  float& at(uint32_t frame, uint32_t ch) { return samples[frame * buffer.channels + ch]; }
  void stamp(int cycle) {
    for (uint32_t f = 0; f < buffer.byteSize / (buffer.channels * 4); f++)
      for (uint32_t c = 0; c < buffer.channels; c++) at(f, c) = float(c * 1000 + f + cycle * 4096);
  }
};

class IOProcs : public ::testing::Test {
 protected:
  void SetUp() override {
    resetIOState();
    ioChannels = channelSelection{};
  }
  void TearDown() override {
    resetIOState();
    ioChannels = channelSelection{};
  }
};

TEST_F(IOProcs, DuplexPicksAndPlacesTheSelectedChannels) {
  int in, out;
  parseDeviceString("5:0,2,3:0,4,1", &in, &out);
  deviceBuffer a(4, 64), b(6, 64);
  a.stamp(0);
  duplexIOProc(&a.list, &b.list, nullptr);
  for (uint32_t f = 0; f < 64; f++) {
    EXPECT_EQ(b.at(f, 4), a.at(f, 2));
    EXPECT_EQ(b.at(f, 1), a.at(f, 3));
    for (uint32_t c : {0u, 2u, 3u, 5u}) EXPECT_EQ(b.at(f, c), -7.0f) << "channel " << c << " was touched";
  }
}

TEST_F(IOProcs, DuplexSkipsCyclesItCannotPair) {
  deviceBuffer a(2, 64), other(2, 32), b(2, 64);
  a.stamp(0);
  struct skipCase {
    const char* why;
    const audioBufferList* in;
    audioBufferList* out;
  } cases[] = {
      {"different frame counts", &a.list, &other.list},
      {"no input list", nullptr, &b.list},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.why);
    duplexIOProc(c.in, c.out, nullptr);
  }
  for (float v : other.samples) EXPECT_EQ(v, -7.0f);
  for (float v : b.samples) EXPECT_EQ(v, -7.0f);
  duplexIOProc(&a.list, nullptr, nullptr);  // no output list: nothing to do, nothing to crash
  // Same frame count with different channel counts is a valid pair.
  deviceBuffer wide(8, 64);
  duplexIOProc(&a.list, &wide.list, nullptr);
  EXPECT_EQ(wide.at(10, 0), a.at(10, 0));
  EXPECT_EQ(wide.at(10, 1), a.at(10, 1));
}

TEST_F(IOProcs, SelectionsOutsideTheDeviceReadSilenceAndWriteNothing) {
  deviceBuffer a(2, 16), b(2, 16);
  a.stamp(0);
  ioChannels = channelSelection{0, 1, 7, 0, 9, 0};
  duplexIOProc(&a.list, &b.list, nullptr);
  for (uint32_t f = 0; f < 16; f++) {
    EXPECT_EQ(b.at(f, 0), 0.0f);  // picked from the missing channel 7
    EXPECT_EQ(b.at(f, 1), -7.0f);
  }
  ioChannels = channelSelection{3, 0, 1, 0, 0, 1};  // no buffer 3 on the input
  deviceBuffer c(2, 16);
  duplexIOProc(&a.list, &c.list, nullptr);
  for (float v : c.samples) EXPECT_EQ(v, -7.0f);
}

TEST_F(IOProcs, TwoDevicesPlayOnlyOnceMoreThanACycleIsQueued) {
  deviceBuffer a(2, 256);
  deviceBuffer first(2, 256);
  a.stamp(0);
  inputIOProc(&a.list, nullptr, nullptr);
  EXPECT_EQ(blockFifoBytes(), 2048);
  outputIOProc(nullptr, &first.list, nullptr);
  for (float v : first.samples) EXPECT_EQ(v, -7.0f) << "played with only one cycle queued";

  a.stamp(1);
  inputIOProc(&a.list, nullptr, nullptr);
  deviceBuffer second(2, 256);
  outputIOProc(nullptr, &second.list, nullptr);
  EXPECT_EQ(second.at(0, 0), 0.0f);      // cycle 0, channel 0, frame 0
  EXPECT_EQ(second.at(255, 1), 1255.0f);  // cycle 0, channel 1, frame 255
  // Played bytes are compacted away at once.
  EXPECT_EQ(blockFifoReadPosition(), 0);
  EXPECT_EQ(blockFifoSize(), 2048);
  EXPECT_EQ(blockFifoBytes(), 2048);
}

TEST_F(IOProcs, OutputCyclesOfAnotherSizeConsumeTheirOwnFrameCount) {
  deviceBuffer a(2, 256), b(4, 100);
  ioChannels.outch = 3;
  ioChannels.outch2 = 2;
  a.stamp(0);
  inputIOProc(&a.list, nullptr, nullptr);
  outputIOProc(nullptr, &b.list, nullptr);
  EXPECT_EQ(blockFifoBytes(), 2048 - 800);
  EXPECT_EQ(b.at(99, 3), 99.0f);
  EXPECT_EQ(b.at(99, 2), 1099.0f);
  EXPECT_EQ(b.at(99, 0), -7.0f);
  deviceBuffer c(4, 100);
  outputIOProc(nullptr, &c.list, nullptr);
  EXPECT_EQ(c.at(0, 3), 100.0f);  // carries on where the last cycle stopped
  EXPECT_EQ(blockFifoBytes(), 2048 - 1600);
}

TEST_F(IOProcs, InputIsDroppedOnceASecondIsQueued) {
  deviceBuffer a(2, 256);
  for (int cycle = 0; cycle < 300; cycle++) {
    a.stamp(cycle);
    inputIOProc(&a.list, nullptr, nullptr);
  }
  // 188 blocks of 2048 bytes pass the bound of 383999 unread bytes; the
  // rest are dropped.
  EXPECT_EQ(blockFifoBytes(), 188 * 2048);
  deviceBuffer b(2, 256);
  outputIOProc(nullptr, &b.list, nullptr);
  EXPECT_EQ(b.at(0, 0), 0.0f);
  a.stamp(500);
  inputIOProc(&a.list, nullptr, nullptr);  // room again after one cycle played
  EXPECT_EQ(blockFifoBytes(), 188 * 2048);
  for (int i = 0; i < 187; i++) outputIOProc(nullptr, &b.list, nullptr);
  EXPECT_EQ(b.at(0, 0), 187.0f * 4096);
  // Next in line is the block accepted after the drop, not cycle 188.
  a.stamp(501);
  inputIOProc(&a.list, nullptr, nullptr);
  outputIOProc(nullptr, &b.list, nullptr);
  EXPECT_EQ(b.at(0, 0), 500.0f * 4096);
}

TEST_F(IOProcs, SteadyStateDoesNotAllocate) {
#if QV_COUNT_ALLOCATIONS
  prepareIOBuffers(2048);
  deviceBuffer a(2, 256), b(2, 256), c(2, 256);
  a.stamp(0);
  const long before = allocationCount.load();
  for (int cycle = 0; cycle < 2000; cycle++) {
    duplexIOProc(&a.list, &c.list, nullptr);
    inputIOProc(&a.list, nullptr, nullptr);
    if (cycle % 3) outputIOProc(nullptr, &b.list, nullptr);  // output slower than input: the queue fills up
  }
  EXPECT_EQ(allocationCount.load() - before, 0);
  EXPECT_GT(blockFifoBytes(), kBlockFifoLimit - 2048);  // the bound was reached and held
#else
  GTEST_SKIP() << "operator new belongs to the sanitizer runtime in this build";
#endif
}

}  // namespace
