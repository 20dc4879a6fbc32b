// The spectral rows of the function table: convert the operand cells,
// check the size and the placement of the region in effect memory, and run
// the transform on the slots in place. Anything out of bounds does nothing;
// every row returns its first operand's cell.
#include <cstdint>

#include "vm/builtins.h"
#include "vm/dsp/dsp.h"
#include "vm/toInt32.h"

namespace {

// Index and size operands get 0.0001, not the 0.00001 of buf[i].
int operandInt(double x) { return toInt32(x + 0.0001); }

// log2 of the transform length: how often the size halves while above 1,
// at most 12 times.
int lengthLog(int size) {
  int k = 0;
  while (size > 1 && k < dsp::kMaxLog) {
    size /= 2;
    k++;
  }
  return k;
}

// The slots of a region of `length` slots at `index`, or nullptr when the
// slot just past it lies in another page or the first slot cannot be had.
double* regionSlots(vmMemory* mem, int index, int length) {
  int64_t first = index, past = first + length;
  if (first / kMemPageCells != past / kMemPageCells) return nullptr;
  return memSlot(&mem->mem, index);
}

// Whether `slots` slots at `index` fit in one page (ending at the boundary
// is allowed here, unlike for the transforms).
bool fitsInPage(int index, int64_t slots) {
  return index >= 0 && index < kMemSlots && (index % kMemPageCells) + slots <= kMemPageCells;
}

}  // namespace

double* dspTransform(vmMemory* mem, int kind, double* a, double* b) {
  if (!mem) return a;
  int index = operandInt(*a), k = lengthLog(operandInt(*b));
  if (k < dsp::kMinFftLog) return a;
  bool complex = kind == kTransformFft || kind == kTransformIfft || kind == kTransformFftPermute;
  double* slots = regionSlots(mem, index, complex ? 2 << k : 1 << k);
  if (!slots) return a;
  switch (kind) {
    case kTransformFft: dsp::fftForward(slots, k); break;
    case kTransformIfft: dsp::fftInverse(slots, k); break;
    case kTransformFftPermute: dsp::fftPermute(slots, k); break;
    case kTransformRfft: dsp::rfftForward(slots, k); break;
    case kTransformIrfft: dsp::rfftInverse(slots, k); break;
    case kTransformRfftPermute: dsp::rfftPermute(slots, k); break;
    default: break;
  }
  return a;
}

double* dspMdct(vmMemory* mem, int inverse, double* a, double* b) {
  if (!mem) return a;
  int index = operandInt(*a), k = lengthLog(operandInt(*b));
  if (k < dsp::kMinMdctLog) return a;
  // Both directions claim 2N slots, whatever they read.
  double* slots = regionSlots(mem, index, 2 << k);
  if (!slots) return a;
  if (inverse) dsp::mdctInverse(slots, k);
  else dsp::mdctForward(slots, k);
  return a;
}

double* dspConvolveC(vmMemory* mem, double* a, double* b, double* c) {
  if (!mem) return a;
  int dest = operandInt(*a), src = operandInt(*b), size = operandInt(*c);
  int64_t slots = 2 * static_cast<int64_t>(size);
  if (slots <= 0 || slots > kMemPageCells || !fitsInPage(dest, slots) || !fitsInPage(src, slots)) return a;
  double* from = memSlot(&mem->mem, src);
  if (!from) return a;
  double* to = memSlot(&mem->mem, dest);
  if (!to) return a;
  dsp::convolveComplex(to, from, size & ~1);
  return a;
}

double* dspConvolveR(vmMemory* mem, double* a, double* b, double* c) {
  if (!mem) return a;
  int dest = operandInt(*a), src = operandInt(*b), slots = operandInt(*c);
  if (slots < 1 || slots > kMemPageCells || !fitsInPage(dest, slots) || !fitsInPage(src, slots)) return a;
  double* from = memSlot(&mem->mem, src);
  if (!from) return a;
  double* to = memSlot(&mem->mem, dest);
  if (!to) return a;
  dsp::convolveReal(to, from, slots);
  return a;
}
