// Ending a section that runs too long. Every `loop` and `while` back-edge of
// compiled code, on both back ends, reads vmStopWord; when one of its two
// low bits is set the section returns at once, with its side effects so far
// standing. Straight-line code always ends on its own, so the back-edges are
// the only places that need to look.
#pragma once

#include <atomic>
#include <cstdint>

// The word holds 0 while no timed run is under way, else the run's number (a
// multiple of 4) with the stop bits below. The watchdog sets kStopTimedOut
// only for the run it timed; a signal sets kStopHalted whatever runs.
constexpr uint64_t kStopTimedOut = 1;
constexpr uint64_t kStopHalted = 2;
constexpr uint64_t kStopBits = kStopTimedOut | kStopHalted;

extern std::atomic<uint64_t> vmStopWord;
static_assert(std::atomic<uint64_t>::is_always_lock_free, "compiled code reads the word directly");

// Whether the running section has been told to stop; the host's own loops
// around sections (the frame loop, pending work) look here too.
inline bool vmStopRequested() { return (vmStopWord.load(std::memory_order_relaxed) & kStopBits) != 0; }
