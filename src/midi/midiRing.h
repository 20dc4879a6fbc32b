// The bytes of MIDI events on their way from an input's own thread (the
// JACK process callback, the sequencer reader) to the interface pass. One
// writer and one reader, no locks and no allocation after construction, so
// the writer never waits on the interface; an event that does not fit is
// dropped whole rather than cut.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class midiRing {
 public:
  static constexpr size_t kDefaultCapacity = 8192;

  // capacity: bytes, rounded up to a power of two.
  explicit midiRing(size_t capacity = kDefaultCapacity);
  midiRing(const midiRing&) = delete;
  midiRing& operator=(const midiRing&) = delete;

  // Writer: all n bytes, or none when they do not fit (false).
  bool push(const uint8_t* bytes, size_t n);
  // Reader: up to max bytes into out; how many.
  size_t pop(uint8_t* out, size_t max);
  // Events dropped because the ring was full.
  uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  size_t mask_;
  std::unique_ptr<uint8_t[]> bytes_;
  // Free-running counters; their difference is the fill.
  alignas(64) std::atomic<size_t> head_{0};  // written by the writer
  alignas(64) std::atomic<size_t> tail_{0};  // written by the reader
  std::atomic<uint64_t> dropped_{0};
  static_assert(std::atomic<size_t>::is_always_lock_free);
};
