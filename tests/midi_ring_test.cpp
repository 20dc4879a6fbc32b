// The ring between an input's thread and the interface pass: wrapping,
// whole events or none, and one writer racing one reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "midi/midiRing.h"

namespace {

TEST(MidiRing, WrapsAndKeepsEventsWhole) {
  midiRing ring(16);
  uint8_t out[32];
  // Seven bytes in and out, again and again: the counters run far past the
  // capacity and the bytes come back in order across the wrap.
  uint8_t next = 0, expect = 0;
  for (int round = 0; round < 50; round++) {
    uint8_t event[7];
    for (uint8_t& b : event) b = next++;
    ASSERT_TRUE(ring.push(event, sizeof event));
    ASSERT_EQ(ring.pop(out, sizeof out), 7u);
    for (int i = 0; i < 7; i++) ASSERT_EQ(out[i], expect++);
  }
  EXPECT_EQ(ring.pop(out, sizeof out), 0u);

  const uint8_t three[3] = {0xB0, 21, 64};
  for (int i = 0; i < 5; i++) EXPECT_TRUE(ring.push(three, 3));
  EXPECT_FALSE(ring.push(three, 3)) << "15 of 16 bytes used: an event that does not fit is not cut";
  EXPECT_TRUE(ring.push(three, 1));
  EXPECT_EQ(ring.dropped(), 1u);
  EXPECT_EQ(ring.pop(out, 4), 4u) << "the reader may take part of what is there";
  EXPECT_EQ(out[3], 0xB0);
  EXPECT_TRUE(ring.push(three, 3));
  EXPECT_EQ(ring.pop(out, sizeof out), 15u);
}

TEST(MidiRing, OneWriterAndOneReaderOnTwoThreads) {
  midiRing ring(64);
  constexpr uint32_t kEvents = 200000;
  std::thread writer([&] {
    for (uint32_t i = 0; i < kEvents;) {
      const uint8_t event[3] = {static_cast<uint8_t>(0x80 | (i & 0x7F)), static_cast<uint8_t>((i >> 7) & 0x7F),
                                static_cast<uint8_t>((i >> 14) & 0x7F)};
      if (ring.push(event, 3)) i++;
      else std::this_thread::yield();
    }
  });
  std::vector<uint8_t> got;
  got.reserve(kEvents * 3);
  uint8_t out[48];
  while (got.size() < kEvents * 3) {
    const size_t n = ring.pop(out, sizeof out);
    got.insert(got.end(), out, out + n);
    if (n == 0) std::this_thread::yield();
  }
  writer.join();
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < kEvents; i++)
    if (got[3 * i] != (0x80 | (i & 0x7F)) || got[3 * i + 1] != ((i >> 7) & 0x7F) || got[3 * i + 2] != ((i >> 14) & 0x7F))
      wrong++;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(ring.pop(out, sizeof out), 0u);
}

}  // namespace
