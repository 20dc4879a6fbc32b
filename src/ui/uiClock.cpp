/*
 * Serves interface time from a swappable function pointer that starts as steady_clock
 * milliseconds; null restores that default.
 */
#include "ui/uiClock.h"

#include <chrono>

namespace {

std::int64_t systemMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uiClockFunction current = systemMs;

}  // namespace

std::int64_t uiNowMs() { return current(); }

void setUiClock(uiClockFunction clock) { current = clock ? clock : systemMs; }
