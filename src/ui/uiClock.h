// The interface's clock in milliseconds, for the timing rules of the
// keyboard (the ESC delay) and the footboard (bounce and reversal windows).
// Monotonic, so a change of the wall clock never stalls a rule; tests
// install their own clock to control time exactly.
#pragma once

#include <cstdint>

using uiClockFunction = std::int64_t (*)();

std::int64_t uiNowMs();
// nullptr restores the system's monotonic clock.
void setUiClock(uiClockFunction clock);
