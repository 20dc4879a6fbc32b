// The file built-ins of effect code: file_open, file_close, file_rewind,
// file_var, file_mem, file_riff, file_text and file_avail.
#include <cmath>
#include <cstdint>

#include "effects/effectInstance.h"
#include "effects/fileSlot.h"
#include "vm/builtins.h"

namespace {

// Clamps before casting so the conversion stays defined: NaN and values below the int32 range give
// INT32_MIN, values above give INT32_MAX, and 3.9 gives 3.
int handleOf(const double* cell) {
  double x = *cell;
  if (std::isnan(x) || x < -2147483648.0) return INT32_MIN;
  if (x > 2147483647.0) return INT32_MAX;
  return static_cast<int>(x);
}

}  // namespace

double fileOpenRow(effectInstance*, double*) { return -1; }

double fileCloseRow(effectInstance* fx, double* a) {
  int h = handleOf(a);
  // Only handles 1 to 12 close a slot. Slot 0 and out-of-range handles return -1 and leave the
  // cell as it was; a success writes -1 into it.
  if (h < 1 || h > 12) return -1;
  fileSlotClose(&fx->files[h]);
  *a = -1;
  return 0;
}

double* fileRewindRow(effectInstance*, double* a) { return a; }
double* fileVarRow(effectInstance*, double*, double* b) { return b; }
double fileMemRow(effectInstance*, double*, double*, double*) { return 0; }

double* fileRiffRow(effectInstance*, double* a, double* b, double* c) {
  int h = handleOf(a);
  // b and c are zeroed only for handles 1 to 12, but b is returned either way.
  if (h >= 1 && h <= 12) {
    *b = 0;
    *c = 0;
  }
  return b;
}

double fileTextRow(effectInstance*, double*) { return 0; }
double fileAvailRow(effectInstance*, double*) { return 0; }
