/*
 * A byte ring with one writer and one reader. push and pop each store only their own counter. The
 * release store of one counter, paired with the other side's acquire load, makes the copied bytes
 * visible before the new count. The counters run free, and a position is the counter masked with
 * the capacity minus one.
 */
#include "midi/midiRing.h"

namespace {

size_t powerOfTwoAtLeast(size_t n) {
  // The size is never below 16 and always a power of two: 100 becomes 128, and 8192 stays 8192.
  size_t p = 16;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

midiRing::midiRing(size_t capacity)
    : mask_(powerOfTwoAtLeast(capacity) - 1), bytes_(new uint8_t[mask_ + 1]()) {}

bool midiRing::push(const uint8_t* bytes, size_t n) {
  const size_t head = head_.load(std::memory_order_relaxed);
  const size_t tail = tail_.load(std::memory_order_acquire);
  // head - tail stays the fill even after the counters wrap, because unsigned subtraction is
  // modular.
  if (n > mask_ + 1 - (head - tail)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  for (size_t i = 0; i < n; i++) bytes_[(head + i) & mask_] = bytes[i];
  head_.store(head + n, std::memory_order_release);
  return true;
}

size_t midiRing::pop(uint8_t* out, size_t max) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  const size_t head = head_.load(std::memory_order_acquire);
  size_t n = head - tail;
  if (n > max) n = max;
  for (size_t i = 0; i < n; i++) out[i] = bytes_[(tail + i) & mask_];
  tail_.store(tail + n, std::memory_order_release);
  return n;
}
