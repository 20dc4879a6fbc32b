#include "vm/errnoFreeMath.h"

#include <array>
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

using f1 = double (*)(double);
using f2 = double (*)(double, double);

// Only routines whose wrapper returns the inner result untouched: log10,
// asin and acos wrap theirs in an error handler that makes a different NaN
// out of a domain error, so they keep the wrapper. Looked up once; the
// static's initialisation makes that thread-safe.
const std::array<mathEntry, 4>& entries() {
  static const std::array<mathEntry, 4> table = [] {
    std::array<mathEntry, 4> t = {{
        {reinterpret_cast<const void*>(static_cast<f1>(::exp)), "__exp_finite"},
        {reinterpret_cast<const void*>(static_cast<f1>(::log)), "__log_finite"},
        {reinterpret_cast<const void*>(static_cast<f2>(::pow)), "__pow_finite"},
        {reinterpret_cast<const void*>(static_cast<f2>(::atan2)), "__atan2_finite"},
    }};
#if defined(__GLIBC__)
    for (mathEntry& e : t) e.found = dlvsym(RTLD_DEFAULT, e.finiteName, "GLIBC_2.15");
#endif
    return t;
  }();
  return table;
}

}  // namespace

const void* errnoFreeMath(const void* routine) {
  for (const mathEntry& e : entries())
    if (e.routine == routine) return e.found ? e.found : routine;
  return routine;
}
