// The run-time rows of vmFunctionTable: memory, transforms, files, sliders
// and bypass. Registered once per process by the host, counted, so that the
// last vmReleaseBuiltins frees them.
#include <vector>

#include "vm/builtins.h"
#include "vm/functionTable.h"
#include "vm/vm.h"

namespace {

// Count of vmRegisterBuiltins calls not yet matched by vmReleaseBuiltins; the rows exist only
// while it is above zero.
int registrations = 0;

template <class Fn>
builtinRow nativeRow(const char* name, int params, rowKind kind, Fn fn, int cells, int constArg = 0) {
  builtinRow r;
  r.name = name;
  r.paramCount = params;
  r.kind = kind;
  // Rows of different signatures share one generic function pointer field, so the caller must cast
  // it back to the function's own type before calling.
  r.native = reinterpret_cast<void (*)()>(fn);
  r.nativeCells = cells;
  r.constArg = constArg;
  return r;
}

// A one-parameter row with no native function, for _mem and _gmem.
builtinRow indexRow(const char* name, rowKind kind) {
  builtinRow r;
  r.name = name;
  r.paramCount = 1;
  r.kind = kind;
  return r;
}

void appendRuntimeBuiltins() {
  using k = rowKind;
  // Assigns the whole list, replacing whatever the vector held.
  vmRuntimeBuiltins = {
      indexRow("_mem", k::memIndex),
      indexRow("_gmem", k::gmemIndex),
      nativeRow("freembuf", 1, k::memCell, freembufRow, 1),
      nativeRow("memcpy", 3, k::memCell, memcpyRow, 3),
      nativeRow("convolve_c", 3, k::memCell, dspConvolveC, 3),
      nativeRow("convolve_r", 3, k::memCell, dspConvolveR, 3),
      nativeRow("memset", 3, k::memCell, memsetRow, 3),
      nativeRow("fft", 2, k::transform, dspTransform, 2, kTransformFft),
      nativeRow("fft_permute", 2, k::transform, dspTransform, 2, kTransformFftPermute),
      nativeRow("ifft", 2, k::transform, dspTransform, 2, kTransformIfft),
      nativeRow("rfft", 2, k::transform, dspTransform, 2, kTransformRfft),
      nativeRow("rfft_permute", 2, k::transform, dspTransform, 2, kTransformRfftPermute),
      nativeRow("irfft", 2, k::transform, dspTransform, 2, kTransformIrfft),
      nativeRow("mdct", 2, k::transform, dspMdct, 2, 0),
      nativeRow("imdct", 2, k::transform, dspMdct, 2, 1),
      nativeRow("file_open", 1, k::fxNumber, fileOpenBuiltin, 1),
      nativeRow("file_close", 1, k::fxNumber, fileCloseBuiltin, 1),
      nativeRow("file_rewind", 1, k::fxCell, fileRewindBuiltin, 1),
      nativeRow("file_var", 2, k::fxCell, fileVarBuiltin, 2),
      nativeRow("file_mem", 3, k::fxNumber, fileMemBuiltin, 3),
      nativeRow("file_riff", 3, k::fxCell, fileRiffBuiltin, 3),
      nativeRow("file_text", 1, k::fxNumber, fileTextBuiltin, 1),
      nativeRow("file_avail", 1, k::fxNumber, fileAvailBuiltin, 1),
      nativeRow("set_bypass", 2, k::fxNumber, setBypassBuiltin, 2),
      nativeRow("get_bypass", 1, k::fxNumber, setBypassBuiltin, 2),
      nativeRow("set_slider", 2, k::fxNumber, setSliderBuiltin, 2),
      nativeRow("get_slider", 1, k::fxNumber, setSliderBuiltin, 2),
      nativeRow("sliderchange", 1, k::fxNumber, sliderChangeBuiltin, 1),
  };
}

}  // namespace

void vmRegisterBuiltins() {
  // Post-increment: only the call that finds the count at 0 builds the rows. For example, three
  // registrations build them once and leave the count at 3.
  if (registrations++ == 0) appendRuntimeBuiltins();
}

void vmReleaseBuiltins() {
  // A release with no registration left is ignored, so the count never goes negative.
  if (registrations == 0) return;
  if (--registrations == 0) {
    vmRuntimeBuiltins.clear();
    // clear keeps the capacity; shrink_to_fit then asks for that memory back as well.
    vmRuntimeBuiltins.shrink_to_fit();
  }
}
