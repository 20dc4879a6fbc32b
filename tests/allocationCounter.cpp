/*
 * Keeps the allocationCount total and, while QV_COUNT_ALLOCATIONS is on, routes every new through
 * malloc, counting each call, and every delete through free.
 */
#include "tests/allocationCounter.h"

#include <cstdlib>
#include <new>

std::atomic<long> allocationCount{0};

#if QV_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks malloc for one byte, so only a real failure throws bad_alloc.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
