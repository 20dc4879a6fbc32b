// One replacement operator new for the whole test binary, counting every
// allocation, so tests can show that a steady-state path allocates nothing.
// Left out under AddressSanitizer, which owns operator new there; tests
// check QV_COUNT_ALLOCATIONS and skip.
#pragma once

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_COUNT_ALLOCATIONS 0
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#undef QV_COUNT_ALLOCATIONS
#define QV_COUNT_ALLOCATIONS 0
#endif
#ifndef QV_COUNT_ALLOCATIONS
#define QV_COUNT_ALLOCATIONS 1
#endif

// Allocations so far, on every thread.
extern std::atomic<long> allocationCount;
