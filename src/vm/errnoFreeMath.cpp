#include "vm/errnoFreeMath.h"

#include <cmath>

#if defined(__GLIBC__)
#include <dlfcn.h>
#endif

namespace {

struct mathEntry {
  const void* routine;
  const char* finiteName;  // glibc's name of the routine it wraps
  const void* found = nullptr;
};

// Only routines whose wrapper returns the inner result untouched: log10,
// asin and acos wrap theirs in an error handler that makes a different NaN
// out of a domain error, so they keep the wrapper.
mathEntry* entries() {
  using f1 = double (*)(double);
  using f2 = double (*)(double, double);
  static mathEntry table[] = {
      {reinterpret_cast<const void*>(static_cast<f1>(::exp)), "__exp_finite"},
      {reinterpret_cast<const void*>(static_cast<f1>(::log)), "__log_finite"},
      {reinterpret_cast<const void*>(static_cast<f2>(::pow)), "__pow_finite"},
      {reinterpret_cast<const void*>(static_cast<f2>(::atan2)), "__atan2_finite"},
  };
  return table;
}
constexpr int kEntries = 4;

// Looked up once; thread-safe through the static's initialisation.
bool resolved() {
  static const bool done = [] {
#if defined(__GLIBC__)
    for (int i = 0; i < kEntries; i++)
      entries()[i].found = dlvsym(RTLD_DEFAULT, entries()[i].finiteName, "GLIBC_2.15");
#endif
    return true;
  }();
  return done;
}

}  // namespace

const void* errnoFreeMath(const void* routine) {
  resolved();
  for (int i = 0; i < kEntries; i++)
    if (entries()[i].routine == routine) return entries()[i].found ? entries()[i].found : routine;
  return routine;
}
