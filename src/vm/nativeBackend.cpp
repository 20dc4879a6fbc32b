// x86-64 code for the operation list. See vm/nativeBackend.h.
//
// The file in the order a reader needs it:
//   register map       which register holds what in generated code (below)
//   run-time support   what generated code calls: entry, `_mem` slow path,
//                      library routines, and the predicates on operations
//   emitter class      the state of one section's compilation
//   cell cache         which xmm register holds which cell, and when it is
//                      written back
//   emitters           value operations, comparisons, stores, memory,
//                      native rows, logic and loops
//   planning           the value stack of each statement, register split
//                      and sin/cos pairing (defined among the emitters that
//                      use them)
//   prologue, epilogue and build
//   entry              buildNativeCode and the test switches
//
// Register map
//
// Register use inside generated code:
//   r13   base of the section's own cells: a pool of masks and constants,
//         then the literal cells, temps, link slots and loop counters; any
//         cell within reach of a 32-bit displacement is addressed from here
//   rbx   a cell address that must survive a call
//   r12, r14, r15, rbp   the frame loop: frame pointer, frames left, offset
//         of the second channel, bytes per frame
//   xmm8 up   a stack of values handed from the operation that makes them
//         to the one that reads them, when no cell can observe them: read
//         once, with no call, branch or jump target in between (a `_mem`
//         access may be: its slow path keeps them in cells across its call)
//   the other xmm registers but xmm0, xmm1 and xmm6 (scratch): copies of
//         variable and constant cells (the cell cache)
//
// The cell cache: within straight-line code a variable or constant cell
// read or written once stays in a register, so the next statement reading
// it waits for no load, and a value written is stored to its cell once, not
// at every assignment. Registers newer than their cells are written back
// before anything else could look at the cells: a call (which may also
// change any xmm register, so the copies are then forgotten), a jump or a
// jump target (every path arrives with the cells current and nothing
// cached), a read or write through a run-time address that may name a
// variable (forgotten after a write), and the end of the section or frame.
//
// Everything the portable back end computes through a library call (sin,
// pow, _mod, ...) is called here through the very same function, so results
// agree to the bit.
#include "vm/nativeBackend.h"

#include "vm/vmBackend.h"

#if defined(__x86_64__)

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "vm/builtinSemantics.h"
#include "vm/codeMemory.h"
#include "vm/codegen.h"
#include "vm/compiledCode.h"
#include "vm/errnoFreeMath.h"
#include "vm/functionTable.h"
#include "vm/memory.h"
#include "vm/programShape.h"
#include "vm/vmStop.h"
#include "vm/x64Assembler.h"

namespace {

using namespace x64;

// Run-time support: the generated code's entry, what it calls, and the
// predicates the planning asks of an operation.

constexpr int kMemPageBits = 14;
static_assert(1 << kMemPageBits == kMemPageCells);

// The pool at the start of the cells, in 8-byte slots.
enum poolSlot : int {
  kSignMask = 0,  // 16 bytes: for xorpd
  kAbsMask = 2,   // 16 bytes: for andpd
  kThreshold = 4,
  kOne = 5,
  kIndexBias = 6,
  kPoolSlots = 7,
};

// Entry of the generated code: frames == nullptr runs the section once;
// otherwise it runs once per frame, spl0 and spl1 loaded from and stored
// back to the interleaved frames.
using entryFn = void (*)(double* frames, int64_t count, int64_t secondOffset, int64_t stride);

struct nativeCode : compiledCode {
  std::unique_ptr<double[]> cells;
  codeMemory text;
  entryFn entry = nullptr;
};

void runNative(compiledCode* code) { static_cast<nativeCode*>(code)->entry(nullptr, 0, 0, 0); }

void runNativeFrames(compiledCode* code, double* frames, int count, int nch) {
  if (count < 1) return;
  // A mono frame reads its one sample into both spl0 and spl1 and keeps
  // spl0: spl1 is stored first, to the same place.
  static_cast<nativeCode*>(code)->entry(frames, count, nch == 2 ? 8 : 0, nch * 8);
}

// The slow path of `_mem` and the whole of `_gmem`: the slot, or the temp
// cell set to 0 when the slot is refused.
double* memSlotOrZero(memoryRecord* record, double x, double* temp) {
  double* cell = record ? memIndexSlot(record, x) : nullptr;
  if (!cell) {
    *temp = 0;
    cell = temp;
  }
  return cell;
}

double* gmemSlotOrZero(vmMemory* mem, double x, double* temp) { return memSlotOrZero(mem->shared, x, temp); }

// Tests set this to show that the slow path of `_mem` keeps what lives in
// registers across its call: the memory code happens to leave most xmm
// registers alone, which hides a value not saved.
bool slowPathClobberForced = false;

double* memSlotOrZeroClobbering(memoryRecord* record, double x, double* temp) {
  const double junk = -7.25e10;
  asm volatile(
      "movsd %0, %%xmm1\n movsd %0, %%xmm2\n movsd %0, %%xmm3\n movsd %0, %%xmm4\n movsd %0, %%xmm5\n"
      "movsd %0, %%xmm6\n movsd %0, %%xmm7\n movsd %0, %%xmm8\n movsd %0, %%xmm9\n movsd %0, %%xmm10\n"
      "movsd %0, %%xmm11\n movsd %0, %%xmm12\n movsd %0, %%xmm13\n movsd %0, %%xmm14\n movsd %0, %%xmm15"
      :
      : "m"(junk)
      : "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
        "xmm14", "xmm15");
  return memSlotOrZero(record, x, temp);
}

// The math rows are one-line wrappers of the C library (vm/functionTable.cpp);
// generated code calls the library routine itself, saving the wrapper's
// jump and the PLT's on every call. The very same routine runs, so the
// results are the same to the bit.
struct libraryRoutine1 {
  double (*row)(double);
  double (*routine)(double);
};
const libraryRoutine1 kLibraryRoutines1[] = {
    {rowSin, ::sin},   {rowCos, ::cos},   {rowTan, ::tan}, {rowAsin, ::asin},   {rowAcos, ::acos},
    {rowAtan, ::atan}, {rowExp, ::exp},   {rowLog, ::log}, {rowLog10, ::log10},
};
struct libraryRoutine2 {
  double (*row)(double, double);
  double (*routine)(double, double);
};
const libraryRoutine2 kLibraryRoutines2[] = {{rowPow, ::pow}, {rowAtan2, ::atan2}};

// The routine a row wraps (without errno handling where the library has
// it so), or the row itself.
template <class Fn, class Pair, size_t N>
const void* libraryRoutine(Fn fn, const Pair (&pairs)[N]) {
  for (const Pair& p : pairs)
    if (p.row == fn) return errnoFreeMath(reinterpret_cast<const void*>(p.routine));
  return reinterpret_cast<const void*>(fn);
}
const void* libraryRoutine(double (*fn)(double)) { return libraryRoutine(fn, kLibraryRoutines1); }
const void* libraryRoutine(double (*fn)(double, double)) { return libraryRoutine(fn, kLibraryRoutines2); }

double callAndResult(double b) { return andResult(b); }
double callOrResult(double b) { return orResult(b); }
double callBitAnd(double a, double b) { return opBitAnd(a, b); }
double callBitOr(double a, double b) { return opBitOr(a, b); }
double callMod(double a, double b) { return rowMod(a, b); }
double callSign(double a) { return rowSign(a); }
double callNot(double a) { return rowNot(a); }

int32_t loopCount(double x) {
  const int32_t n = toInt32(x);
  return n < kMaxLoopRuns ? n : kMaxLoopRuns;
}

// Tests set this to address every variable through a register, as when the
// cells lie beyond a 32-bit displacement from the section's own.
bool farCellsForced = false;

// floor and ceil are exact, so SSE4.1's rounding gives the library's result.
bool haveRoundsd() {
  static const bool yes = __builtin_cpu_supports("sse4.1");
  return yes;
}

// Tests set this to make the SSE forms on a machine with AVX.
bool sseForced = false;

// The three-operand forms of AVX save the copy of an operand into the
// result's register; the results are the same to the bit (the scalar lane
// is computed alike, and the lane above it is never read).
bool haveAvx() {
  static const bool yes = __builtin_cpu_supports("avx");
  return yes && !sseForced;
}

bool inlineValue2(double (*fn)(double, double)) {
  return fn == rowBelow || fn == rowAbove || fn == rowBelowEq || fn == rowAboveEq || fn == rowMin ||
         fn == rowMax || fn == rowEqual || fn == rowNotEqual;
}
bool inlineValue1(double (*fn)(double)) {
  return fn == rowAbs || fn == rowSqr || fn == rowSqrt || fn == rowInvsqrt ||
         ((fn == rowFloor || fn == rowCeil) && haveRoundsd());
}
bool inlineStore(double (*fn)(double, double)) { return fn == opMul || fn == opDiv || fn == opAdd || fn == opSub; }

// Operations whose code calls a function, which may change any xmm register.
// `_mem` calls only on its slow path, which keeps the value stack.
bool callsOut(const vmOp& op) {
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  switch (op.code) {
    case vmOpCode::binary: return op.bin == binaryOp::bitAnd || op.bin == binaryOp::bitOr;
    case vmOpCode::negate: return false;
    case vmOpCode::value1: return !inlineValue1(row->value1);
    case vmOpCode::value2: return !inlineValue2(row->value2);
    case vmOpCode::store: return !inlineStore(row->value2);
    case vmOpCode::set:
    case vmOpCode::jumpIfFalse:
    case vmOpCode::jump:
    case vmOpCode::andTest:
    case vmOpCode::orTest:
    case vmOpCode::loopNext:
    case vmOpCode::whileInit:
    case vmOpCode::whileNext:
    case vmOpCode::memIndex:
    case vmOpCode::link: return false;
    default: return true;
  }
}

bool branches(const vmOp& op) {
  switch (op.code) {
    case vmOpCode::jumpIfFalse:
    case vmOpCode::jump:
    case vmOpCode::andTest:
    case vmOpCode::orTest:
    case vmOpCode::loopInit:
    case vmOpCode::loopNext:
    case vmOpCode::whileNext: return true;
    default: return false;
  }
}

bool takesRegister(const vmOp& op, int which) {
  if (producesValue(op)) return which == 1 || (which == 2 && op.code != vmOpCode::negate && op.code != vmOpCode::value1);
  if (op.code == vmOpCode::store) return which == 2;
  if (op.code == vmOpCode::jumpIfFalse || op.code == vmOpCode::memIndex) return which == 1;
  return false;
}

constexpr int kFirstStackRegister = 8, kStackRegisters = 8;
const xmm x0{0}, x1{1}, x6{6};

// The emitter class: one section's compilation, from the counts of its
// operations to the finished code.

// A value operand: an xmm register or a cell.
struct source {
  bool inRegister;
  xmm reg;
  mem cell;
};

class emitter {
 public:
  // What the planning needs to know of the ops, gathered in one pass: the
  // ops that need cells of their own (the sin and cos ops listed, in order,
  // for the pairing of sin with cos), and the jump targets. Each target has
  // an entry, numbered in the order the targets are first jumped to, which
  // is also the number of its label.
  struct opCounts {
    struct target {
      int32_t firstSource;  // the first and last op jumping there
      int32_t lastSource;
      bool backward;  // some jump comes from there or later: a loop head
    };
    int64_t mem = 0;
    std::vector<int32_t> trigAt;
    std::vector<char> isTarget;  // per op, and one past the end
    // Per op: its entry in targets; only read where isTarget says there is one.
    std::unique_ptr<int32_t[]> targetOf;
    std::vector<target> targets;
    std::vector<char> linkToMemory;  // per link: only memory slots are ever stored in it
    // Per link: set by one `_mem` access and read only by the op right after
    // it, which finds the address still in r9 (nothing between can end
    // that), so its cell is never written.
    std::vector<char> linkOnlyInR9;
    explicit opCounts(const vmProgram& p) {
      const size_t n = p.ops.size();
      const size_t links = static_cast<size_t>(p.linkCount);
      isTarget.assign(n + 1, 0);
      targetOf.reset(new int32_t[n + 1]);
      linkToMemory.assign(links, 1);
      linkOnlyInR9.assign(links, 1);
      // Per link: the op writing it last, and the op that read it right
      // after its write, whose being a jump target is known only at the end.
      std::vector<int32_t> writer(links, -1), readAfterWrite(links, -1);
      for (size_t k = 0; k < n; k++) {
        const vmOp& op = p.ops[k];
        mem += op.code == vmOpCode::memIndex;
        if (isTrig(op)) trigAt.push_back(static_cast<int32_t>(k));
        if (links) classifyLinks(op, static_cast<int32_t>(k), writer, readAfterWrite);
        const int32_t t = op.target;
        if (t < 0) continue;
        const int32_t from = static_cast<int32_t>(k);
        if (!isTarget[t]) {
          isTarget[t] = 1;
          targetOf[t] = static_cast<int32_t>(targets.size());
          targets.push_back({from, from, t <= from});
        } else {
          target& e = targets[static_cast<size_t>(targetOf[t])];
          e.lastSource = from;
          e.backward = e.backward || t <= from;
        }
      }
      for (size_t l = 0; l < links; l++)
        if (linkOnlyInR9[l] && readAfterWrite[l] >= 0 && isTarget[static_cast<size_t>(readAfterWrite[l])])
          linkOnlyInR9[l] = 0;
    }
    // linkToMemory and linkOnlyInR9 as of op k. A read is checked against
    // the writes before it: a link written again later is not kept in r9
    // anyway, so a read that a later write would have failed fails there.
    // A link kept in r9 is read at one op only, right after its one write.
    void classifyLinks(const vmOp& op, int32_t k, std::vector<int32_t>& writer, std::vector<int32_t>& readAfterWrite) {
      const auto read = [&](const cellRef& ref) {
        if (!ref.isLink()) return;
        const int32_t w = writer[ref.index];
        if (w < 0 || w + 1 != k)
          linkOnlyInR9[ref.index] = 0;
        else
          readAfterWrite[ref.index] = k;
      };
      if (op.a.isLink() || op.b.isLink() || op.c.isLink() || op.r.isLink()) {
        read(op.a);
        read(op.b);
        read(op.c);
        read(op.r);
      }
      if (op.out < 0) return;
      if (op.code != vmOpCode::memIndex && op.code != vmOpCode::gmemIndex) linkToMemory[op.out] = 0;
      if (op.code != vmOpCode::memIndex || writer[op.out] >= 0) linkOnlyInR9[op.out] = 0;
      writer[op.out] = k;
    }
    int64_t trig() const { return static_cast<int64_t>(trigAt.size()); }
  };
  emitter(const vmProgram& p, const opCounts& counts, double* cells)
      : prog(p), base(cells), trigAt(counts.trigAt), isTarget(counts.isTarget), targetOf(counts.targetOf.get()),
        targets(counts.targets), linkToMemory(counts.linkToMemory), linkOnlyInR9(counts.linkOnlyInR9) {
    constBase = kPoolSlots;
    tempBase = constBase + static_cast<int64_t>(prog.constants.size());
    linkBase = tempBase + prog.tempCount;
    counterBase = linkBase + prog.linkCount;
    zeroSlot = counterBase + prog.counterCount;
    trigBase = zeroSlot + 1;
    pageBase = trigBase + counts.trig();
    memOps = static_cast<int32_t>(counts.mem);
    framed = prog.spl0 && prog.spl1 && prog.spl0 != prog.spl1;
  }
  // The pool, the program's cells, the zero cell, a cell per sin or cos
  // (two per pair sharing one sincos call), two per `_mem` access for the
  // page it last reached, and room for the value stack across a call.
  static int64_t cellCount(const vmProgram& p, const opCounts& counts) {
    return kPoolSlots + static_cast<int64_t>(p.constants.size()) + p.tempCount + p.linkCount + p.counterCount + 1 +
           counts.trig() + 2 * counts.mem + kStackRegisters;
  }
  static bool isTrig(const vmOp& op) {
    if (op.code != vmOpCode::value1 || op.a.space != cellSpace::fixed) return false;
    const auto fn = vmRowAt(op.row)->value1;
    return fn == rowSin || fn == rowCos;
  }
  bool build();
  bool hasFrameLoop() const { return framed; }

  assembler a;

 private:
  const vmProgram& prog;
  double* base;
  int64_t constBase = 0, tempBase = 0, linkBase = 0, counterBase = 0, zeroSlot = 0, trigBase = 0, pageBase = 0;
  const std::vector<int32_t>& trigAt;  // the sin and cos ops, in order
  const std::vector<char>& isTarget;
  const int32_t* targetOf;
  const std::vector<opCounts::target>& targets;
  // Each `_mem` access keeps the number and address of the page it last
  // reached in two cells, so the next access to that page skips the page
  // table. Set afresh on every entry: pages are only freed between runs.
  int32_t memOps = 0, memSites = 0;
  mem sitePage(int32_t site) { return slot(pageBase + 2 * site); }
  mem sitePointer(int32_t site) { return slot(pageBase + 2 * site + 1); }
  mem stackSave(int depth) { return slot(pageBase + 2 * memOps + depth); }
  bool framed = false;
  const bool avx = haveAvx();
  // The link whose address r9 holds: a memory access leaves its slot's
  // address there for the operation reading it, which so waits for no
  // store and reload of the link. Any call or jump target ends it.
  int32_t linkInR9 = -1;
  // sin(x) and cos(x) of one variable, the second always reached through
  // the first with x unchanged: one sincos call at the first, whose other
  // half waits in a cell for the second. Per op: that cell, or -1.
  std::vector<int32_t> trigCell;
  std::vector<char> trigFirst;
  // The label of the op at a jump target: its target's number, the target
  // labels being made first.
  label labelOf(int32_t op) const { return targetOf[op]; }
  std::vector<int8_t> regA, regB, regR;  // per op: xmm register of a, b, r; 0 for the cell
  const std::vector<char>& linkToMemory;
  const std::vector<char>& linkOnlyInR9;
  int stackDepth = 0;                    // registers the value stack needs
  // Scratch of planStatement, kept between statements.
  // Per temp of the statement: its last reader and operand there, and how
  // often the statement reads it.
  struct use {
    int32_t op = -1;
    int which = 0;
    int reads = 0;
  };
  // Entries of reader and inRegister count only when stamped with the
  // statement being planned, so that no per-statement clearing is needed.
  struct stampedUse {
    uint32_t stamp = 0;
    use u;
  };
  uint32_t planStamp = 0;
  std::vector<stampedUse> reader;
  std::vector<uint32_t> inRegister;  // the stamp of a statement whose temp is in a register

  // The cell cache (see the top of this file).
  // Slot i holds cacheCell[i] in xmm cacheRegs[i]; bit i of dirtyMask says
  // the register is newer than the cell.
  std::vector<uint8_t> cacheRegs;
  std::array<const double*, 16> cacheCell{};
  // Bit i: slot i holds a cell. Kept by setSlot and forgetAll, so choosing
  // a register finds a free one without looking at every slot.
  uint32_t heldMask = 0;
  // Per xmm register: the bit of the slot it serves, 0 for none; turns a
  // register an op reads into the slot it must not take.
  std::array<uint32_t, 16> slotBitOfReg{};
  std::array<uint32_t, 16> lastUse{};
  uint32_t dirtyMask = 0;
  uint32_t useClock = 0;
  uint32_t pinned = 0;  // cache slots (bit per slot) whose registers the current op still reads
  // Which slot holds a cell, without scanning them all: for each hash h,
  // the slot (plus one) last given a cell of hash h and how many slots hold
  // a cell of hash h. Every change to cacheCell goes through setSlot to
  // keep them; an entry from before the last forgetAll (older `era`) counts
  // as empty, so forgetting everything stays cheap.
  struct hashEntry {
    uint32_t era = 0;
    uint8_t slot = 0;
    uint8_t live = 0;
  };
  std::array<hashEntry, 512> byHash{};
  uint32_t era = 1;

  // What the cache holds where paths join: at a target reached only by
  // forward jumps, the copies every arriving path agrees on (all clean,
  // since jumps write back first). A loop head starts empty.
  using cacheState = std::array<const double*, 16>;
  // Per target: what the forward jumps so far agree on, once one has come
  // (hasJoin). Left unfilled until then.
  std::unique_ptr<cacheState[]> joined;
  std::vector<char> hasJoin;
  bool skipNext = false;  // the next op was folded into this one

  mem slot(int64_t index) { return mem{r13, static_cast<int32_t>(index * 8)}; }
  mem linkSlot(int32_t link) { return slot(linkBase + link); }

  // Whether the cell is within reach of r13, and its displacement then.
  bool nearCell(const double* cell, int32_t& disp) const {
    const int64_t d = reinterpret_cast<intptr_t>(cell) - reinterpret_cast<intptr_t>(base);
    disp = static_cast<int32_t>(d);
    return !farCellsForced && d > INT32_MIN / 2 && d < INT32_MAX / 2;
  }
  mem fixedCell(const double* cell, gpr scratch) {
    if (int32_t d; nearCell(cell, d)) return mem{r13, d};
    a.movImm(scratch, reinterpret_cast<uint64_t>(cell));
    return mem{scratch};
  }
  // The address of a cell as an operand, using `scratch` when needed.
  mem cellAt(const cellRef& ref, gpr scratch) {
    switch (ref.space) {
      case cellSpace::fixed: return fixedCell(ref.fixed, scratch);
      case cellSpace::constant: return slot(constBase + ref.index);
      case cellSpace::temp: return slot(tempBase + ref.index);
      case cellSpace::link:
        if (ref.index == linkInR9) return mem{r9};
        a.mov(scratch, linkSlot(ref.index));
        return mem{scratch};
      default: return slot(zeroSlot);
    }
  }
  // The address of a cell into a register.
  void cellPointer(gpr dst, const cellRef& ref) {
    switch (ref.space) {
      case cellSpace::fixed: a.movImm(dst, reinterpret_cast<uint64_t>(ref.fixed)); break;
      case cellSpace::link: linkPointer(dst, ref.index); break;
      default: a.lea(dst, cellAt(ref, dst)); break;
    }
  }
  // A link's address: still in r9 when a memory access just made it, else
  // from its slot.
  void linkPointer(gpr dst, int32_t link) {
    if (link == linkInR9)
      a.mov(dst, r9);
    else
      a.mov(dst, linkSlot(link));
  }
  void writeLink(int32_t link, gpr pointer) {
    if (link >= 0) a.mov(linkSlot(link), pointer);
  }
  // A call may read any cell and changes every xmm register.
  void callFunction(const void* fn) {
    flushDirty();
    a.movImm(rax, reinterpret_cast<uint64_t>(fn));
    a.call(rax);
    forgetAll();
    linkInR9 = -1;
  }

  // Cell cache.
  const double* cacheKey(const cellRef& ref) const {
    if (ref.space == cellSpace::fixed) return ref.fixed;
    if (ref.space == cellSpace::constant) return base + constBase + ref.index;
    return nullptr;
  }
  int findCached(const double* cell) {
    const int i = slotOf(cell);
    if (i < 0) return -1;
    lastUse[static_cast<size_t>(i)] = ++useClock;
    return cacheRegs[static_cast<size_t>(i)];
  }
  int claimCache(const double* cell);
  // Out of line, so that claimCache needs few registers of its own.
  [[gnu::noinline]] void evict(size_t i) { writeBack(i); }
  void writeBack(size_t i) {
    if (int32_t d; nearCell(cacheCell[i], d))
      a.movsdToCell(d, xmm{cacheRegs[i]});
    else
      a.movsd(fixedCell(cacheCell[i], rax), xmm{cacheRegs[i]});
  }
  // The slot whose register x is now holds a value newer than its cell.
  void markDirty(xmm x) { dirtyMask |= slotBitOfReg[x.id]; }
  void storeDirty();
  void flushDirty();
  // Only after a write-back: a forgotten register newer than its cell would
  // be a lost assignment.
  void forgetAll() {
    assert(dirtyMask == 0);
    cacheCell.fill(nullptr);
    heldMask = 0;
    ++era;
  }
  // Variables lie in runs of adjacent cells, as do the literals, so the
  // cell's index in memory spreads them well enough.
  static size_t hintOf(const double* cell) { return (reinterpret_cast<uintptr_t>(cell) >> 3) & 511; }
  void setSlot(size_t i, const double* cell) {
    if (const double* old = cacheCell[i]) --byHash[hintOf(old)].live;  // a live cell's entry is current
    cacheCell[i] = cell;
    if (!cell) {
      heldMask &= ~(1u << i);
      return;
    }
    heldMask |= 1u << i;
    hashEntry& e = byHash[hintOf(cell)];
    if (e.era != era) e = {era, 0, 0};
    ++e.live;
    e.slot = static_cast<uint8_t>(i + 1);
  }
  void setSlots(const cacheState& cells);
  // The slot holding the cell, or -1. A cell sits in one slot at most, so
  // the hinted slot holding it is the slot, and a hash no slot holds means
  // no slot holds the cell; the slots are scanned only when another cell
  // shares its hash.
  int slotOf(const double* cell) const {
    const hashEntry& e = byHash[hintOf(cell)];
    if (e.era != era || !e.live) return -1;
    if (e.slot - 1u < cacheRegs.size() && cacheCell[e.slot - 1] == cell) return e.slot - 1;
    return scanSlots(cell);
  }
  int scanSlots(const double* cell) const;
  void jumpTo(int32_t target) {
    noteJump(target);
    a.jmp(labelOf(target));
  }
  void jumpIfTo(cond c, int32_t target) {
    noteJump(target);
    a.jcc(c, labelOf(target));
  }
  void noteJump(int32_t target);
  void enterTarget(size_t i);
  bool emitCompareAndJump(size_t i);
  cond emitComparison(double (*fn)(double, double));
  void pairTrigOps();
  bool writesCell(const vmOp& op, const double* cell) const;
  bool emitTrigHalf(size_t i);
  void reloadCache();
  void pin(const source& s) {
    if (s.inRegister) pinned |= slotBitOfReg[s.reg.id];
  }
  // Before code reads or writes a cell through a run-time address: unless
  // the address can only be a memory slot, it may name a variable.
  void beforeLinkAccess(const cellRef& ref) {
    if (ref.isLink() && !linkToMemory[ref.index]) flushDirty();
  }
  int cachedValue(const double* key, const cellRef& ref, gpr scratch);
  void load(xmm x, const cellRef& ref, int stackReg);
  source operand(const cellRef& ref, int stackReg, gpr scratch) {
    // A stack register holds a temp, never reached through a link.
    if (stackReg) return {true, xmm{static_cast<uint8_t>(stackReg)}, {}};
    if (ref.space == cellSpace::fixed) {
      const int r = findCached(ref.fixed);
      if (r >= 0) return {true, xmm{static_cast<uint8_t>(r)}, {}};
      return loadFixed(ref, scratch);
    }
    return otherOperand(ref, scratch);
  }
  // The rarer cases of operand, out of line so that its common ones stay
  // small.
  [[gnu::noinline]] source loadFixed(const cellRef& ref, gpr scratch);
  [[gnu::noinline]] source otherOperand(const cellRef& ref, gpr scratch);
  void storeCell(const cellRef& ref, xmm x);
  void storeResult(xmm x, const cellRef& r, int reg);
  xmm resultRegister(const cellRef& r, int rReg);
  void finishResult(xmm d, const cellRef& r, int rReg);
  void emitArith(sdOp code, const vmOp& op, int aReg, int bReg, int rReg);
  // negate for fn == nullptr, else abs, sqr, sqrt, invsqrt, floor or ceil.
  void emitUnary(const vmOp& op, int aReg, int rReg, double (*fn)(double));

  void jumpIfFalse(xmm x, label to);
  void arith(sdOp op, xmm dst, const source& b) {
    if (b.inRegister)
      a.sd(op, dst, b.reg);
    else
      a.sd(op, dst, b.cell);
  }

  bool planStatement(size_t first, size_t end);
  void planRegisters();
  void emitOp(size_t i);
  void emitValue(const vmOp& op, int aReg, int bReg, int rReg);
  bool emitInlineValue(const vmOp& op, int aReg, int bReg, int rReg);
  void emitStore(const vmOp& op, int bReg);
  void emitStoreInPlace(const vmOp& op, int bReg, double (*fn)(double, double));
  void linkToStoredCell(const vmOp& op);
  void emitSet(const vmOp& op);
  void emitNative(const vmOp& op);
  void emitMem(const vmOp& op, int aReg);
  void emitSlowPaths();
  struct slowMemPath {
    label entry, hit, back;
    int32_t site;
    xmm index;  // the index as a double, still there when the path runs
    mem temp;
    cacheState cells;
    uint32_t dirty;
  };
  std::vector<slowMemPath> slowPaths;
  void emitLogicTest(const vmOp& op);
  void emitLoopInit(const vmOp& op);
  void emitWhileNext(const vmOp& op);
  void emitStopCheck();
  void emitPrologue(label body, label frameTop);
  void emitEpilogue(label frameTop);
  void storeSample(const mem& to, const cellRef& from);
  void emitStopExit();
  // Where a loop goes when the section has been told to stop; -1 until a
  // loop needs it.
  label stopExit = -1;
};

// The cell cache: claiming, loading, writing back and forgetting the
// registers that hold copies of cells.

void emitter::setSlots(const cacheState& cells) {
  for (size_t i = 0; i < cells.size(); i++) setSlot(i, cells[i]);
}

int emitter::scanSlots(const double* cell) const {
  for (size_t i = 0; i < cacheRegs.size(); i++)
    if (cacheCell[i] == cell) return static_cast<int>(i);
  return -1;
}

// A register for the cell: a free one, or the one used longest ago (its
// value written back first when newer than its cell). Never one the current
// operation still reads.
int emitter::claimCache(const double* cell) {
  const uint32_t open = ((1u << cacheRegs.size()) - 1) & ~pinned;
  size_t pick = cacheRegs.size();
  if (const uint32_t free = open & ~heldMask) {
    pick = static_cast<size_t>(__builtin_ctz(free));
  } else {
    // Use times differ, so the oldest is one slot.
    uint32_t oldest = UINT32_MAX;
    for (uint32_t m = open; m; m &= m - 1) {
      const size_t i = static_cast<size_t>(__builtin_ctz(m));
      if (lastUse[i] < oldest) {
        oldest = lastUse[i];
        pick = i;
      }
    }
  }
  if (cacheCell[pick] && (dirtyMask >> pick & 1)) evict(pick);
  dirtyMask &= ~(1u << pick);
  setSlot(pick, cell);
  lastUse[pick] = ++useClock;
  return cacheRegs[pick];
}

void emitter::noteJump(int32_t target) {
  const int32_t j = targetOf[target];
  if (targets[static_cast<size_t>(j)].backward) return;
  if (!hasJoin[j]) {
    joined[j] = cacheCell;
    hasJoin[j] = 1;
    return;
  }
  for (size_t i = 0; i < cacheCell.size(); i++)
    if (joined[j][i] != cacheCell[i]) joined[j][i] = nullptr;
}

// The cache on arrival at a jump target: what the jumps and the code
// falling in agree on.
void emitter::enterTarget(size_t i) {
  flushDirty();
  linkInR9 = -1;
  const bool fallsIn = i == 0 || prog.ops[i - 1].code != vmOpCode::jump;
  const int32_t j = targetOf[i];
  if (targets[static_cast<size_t>(j)].backward || !hasJoin[j]) {
    forgetAll();
  } else if (fallsIn) {
    // Only a slot holding a cell can lose it.
    for (uint32_t m = heldMask; m; m &= m - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctz(m));
      if (cacheCell[k] != joined[j][k]) setSlot(k, nullptr);
    }
  } else {
    setSlots(joined[j]);
  }
  a.bind(labelOf(static_cast<int32_t>(i)));
}

// Writes every register newer than its cell back, leaving them marked so:
// for a path that rejoins one where they were not written.
void emitter::storeDirty() {
  for (uint32_t m = dirtyMask; m; m &= m - 1) writeBack(static_cast<size_t>(__builtin_ctz(m)));
}

// Before a call, a jump, a jump target or a run-time address: the cells
// become current.
void emitter::flushDirty() {
  storeDirty();
  dirtyMask = 0;
}

// After a call on a path that rejoins code expecting the cache intact (the
// path wrote them back before the call).
void emitter::reloadCache() {
  for (size_t i = 0; i < cacheRegs.size(); i++)
    if (cacheCell[i]) a.movsd(xmm{cacheRegs[i]}, fixedCell(cacheCell[i], r10));
}

// The register holding the cell's value, loading it when not yet cached.
// A cell out of reach of r13 is addressed through `scratch`, which must
// not be holding another operand's address.
int emitter::cachedValue(const double* key, const cellRef& ref, gpr scratch) {
  int r = findCached(key);
  if (r < 0) {
    r = claimCache(key);
    a.movsd(xmm{static_cast<uint8_t>(r)}, cellAt(ref, scratch));
  }
  return r;
}

// A value into x: from its stack register, the cache or its cell.
void emitter::load(xmm x, const cellRef& ref, int stackReg) {
  const source s = operand(ref, stackReg, r10);
  if (s.inRegister)
    a.movapd(x, s.reg);
  else
    a.movsd(x, s.cell);
}

// A variable not cached yet: loaded into the register it gets.
source emitter::loadFixed(const cellRef& ref, gpr scratch) {
  const int r = claimCache(ref.fixed);
  if (int32_t d; nearCell(ref.fixed, d))
    a.movsdFromCell(xmm{static_cast<uint8_t>(r)}, d);
  else
    a.movsd(xmm{static_cast<uint8_t>(r)}, fixedCell(ref.fixed, scratch));
  return {true, xmm{static_cast<uint8_t>(r)}, {}};
}

source emitter::otherOperand(const cellRef& ref, gpr scratch) {
  beforeLinkAccess(ref);
  // A literal not yet in a register is read where it lies, as a memory
  // operand: most are read once between calls, and a register given to one
  // would cost a load, a copy and perhaps an eviction.
  if (ref.space == cellSpace::constant) {
    const int r = findCached(base + constBase + ref.index);
    if (r >= 0) return {true, xmm{static_cast<uint8_t>(r)}, {}};
  }
  return {false, x0, cellAt(ref, scratch)};
}

// Writes x to a variable, constant or temp cell (never a link): a variable
// or constant only into its register, written back later.
void emitter::storeCell(const cellRef& ref, xmm x) {
  const double* key = cacheKey(ref);
  if (!key) {
    a.movsd(cellAt(ref, r11), x);
    return;
  }
  pinned |= slotBitOfReg[x.id];
  const xmm r = resultRegister(ref, 0);
  pinned = 0;
  a.movapd(r, x);
  markDirty(r);
}

// Where a value op computes: its stack register, the register of the
// variable it writes, or xmm0 for a temp cell.
xmm emitter::resultRegister(const cellRef& r, int rReg) {
  if (rReg) return xmm{static_cast<uint8_t>(rReg)};
  if (const double* key = cacheKey(r)) {
    int reg = findCached(key);
    if (reg < 0) reg = claimCache(key);
    return xmm{static_cast<uint8_t>(reg)};
  }
  return x0;
}

// d is what resultRegister gave: for a variable or constant, the register
// of the slot now holding it.
void emitter::finishResult(xmm d, const cellRef& r, int rReg) {
  if (rReg) return;
  if (cacheKey(r)) {
    markDirty(d);
    return;
  }
  a.movsd(cellAt(r, r11), d);
}

// Emitters of value operations: arithmetic, one-operand rows, results and
// the false test.

// a op b straight into the result's register where the operands allow.
// minsd and maxsd take b first: `maxsd b, a` is b > a ? b : a, which is
// what max(a, b) yields, NaN and signed zeros included.
void emitter::emitArith(sdOp code, const vmOp& op, int aReg, int bReg, int rReg) {
  source av = operand(op.a, aReg, r10);
  pin(av);
  source bv = operand(op.b, bReg, r11);
  pin(bv);
  const xmm d = resultRegister(op.r, rReg);
  pinned = 0;
  if (code == minsd || code == maxsd) std::swap(av, bv);
  const bool aInD = av.inRegister && av.reg.id == d.id;
  const bool bInD = bv.inRegister && bv.reg.id == d.id;
  if (avx) {
    xmm first = av.reg;
    if (!av.inRegister) {
      first = bInD ? x0 : d;  // b must survive the load of a
      a.movsd(first, av.cell);
    }
    if (bv.inRegister)
      a.vsd(code, d, first, bv.reg);
    else
      a.vsd(code, d, first, bv.cell);
    finishResult(d, op.r, rReg);
    return;
  }
  const xmm w = bInD && !aInD ? x0 : d;  // b must survive the copy of a
  if (av.inRegister)
    a.movapd(w, av.reg);
  else
    a.movsd(w, av.cell);
  arith(code, w, bv);
  a.movapd(d, w);
  finishResult(d, op.r, rReg);
}

// A one-operand op computed in the result's register: the operand copied
// there (or read in place by sqrtsd and roundsd), then changed there.
void emitter::emitUnary(const vmOp& op, int aReg, int rReg, double (*fn)(double)) {
  const source av = operand(op.a, aReg, r10);
  pin(av);
  const xmm d = resultRegister(op.r, rReg);
  pinned = 0;
  const auto copyIn = [&] {
    if (av.inRegister)
      a.movapd(d, av.reg);
    else
      a.movsd(d, av.cell);
  };
  if (avx && av.inRegister && (fn == nullptr || fn == rowAbs || fn == rowSqr || fn == rowSqrt)) {
    if (fn == nullptr) a.vpd(xorpd, d, av.reg, slot(kSignMask));
    else if (fn == rowAbs) a.vpd(andpd, d, av.reg, slot(kAbsMask));
    else a.vsd(fn == rowSqr ? mulsd : sqrtsd, d, av.reg, av.reg);
  } else if (fn == rowSqrt && av.inRegister) {
    a.sd(sqrtsd, d, av.reg);
  } else if ((fn == rowFloor || fn == rowCeil) && av.inRegister) {
    a.roundsd(d, av.reg, fn == rowFloor ? 9 : 10);
  } else if (fn == rowInvsqrt) {
    copyIn();
    a.sd(sqrtsd, x1, d);
    a.movsd(d, slot(kOne));
    a.sd(divsd, d, x1);
  } else {
    copyIn();
    if (fn == nullptr) a.pd(xorpd, d, slot(kSignMask));
    else if (fn == rowAbs) a.pd(andpd, d, slot(kAbsMask));
    else if (fn == rowSqr) a.sd(mulsd, d, d);
    else if (fn == rowSqrt) a.sd(sqrtsd, d, d);
    else a.roundsd(d, d, fn == rowFloor ? 9 : 10);
  }
  finishResult(d, op.r, rReg);
}

// A value op's result: a stack register, a temp, or (for `x = a*b`) the
// variable itself.
void emitter::storeResult(xmm x, const cellRef& r, int reg) {
  if (reg)
    a.movapd(xmm{static_cast<uint8_t>(reg)}, x);
  else
    storeCell(r, x);
}

// Jumps to `to` when the value in x is false (magnitude below the
// threshold; NaN is true). Clobbers x and xmm6.
void emitter::jumpIfFalse(xmm x, label to) {
  a.pd(andpd, x, slot(kAbsMask));
  a.movsd(x6, slot(kThreshold));
  a.pd(ucomisd, x6, x);
  a.jcc(above, to);
}

// Planning: the value stack of each statement and the split of the xmm
// registers between stack and cache.

// Plans the register stack of one statement; false when its values do not
// come and go in stack order, and then the statement keeps them in cells.
bool emitter::planStatement(size_t first, size_t end) {
  // Everything reached through locals: the stores to the int8_t register
  // lists may alias any member, which would otherwise be read again after
  // each of them.
  const uint32_t stamp = ++planStamp;
  const vmOp* const ops = prog.ops.data();
  stampedUse* const uses = reader.data();
  uint32_t* const held = inRegister.data();
  const char* const target = isTarget.data();
  int8_t* const ra = regA.data();
  int8_t* const rb = regB.data();
  int8_t* const rr = regR.data();
  // This statement's use of temp t, made blank when first touched.
  const auto useOf = [&](int32_t t) -> use& {
    stampedUse& s = uses[t];
    if (s.stamp != stamp) s = {stamp, use{}};
    return s.u;
  };
  for (size_t k = first; k < end; k++) {
    const vmOp& op = ops[k];
    if (op.a.space == cellSpace::temp) {
      use& u = useOf(op.a.index);
      u.op = static_cast<int32_t>(k);
      u.which = 1;
      ++u.reads;
    }
    if (op.b.space == cellSpace::temp) {
      use& u = useOf(op.b.index);
      u.op = static_cast<int32_t>(k);
      u.which = 2;
      ++u.reads;
    }
    if (op.c.space == cellSpace::temp) ++useOf(op.c.index).reads;
  }
  // Whether the value op p makes can live in a register until its reader.
  // Every temp read in the statement has its use stamped by now.
  const auto eligible = [&](size_t p) {
    const vmOp& op = ops[p];
    if (!producesValue(op) || op.r.space != cellSpace::temp) return false;
    const stampedUse& s = uses[op.r.index];
    if (s.stamp != stamp || s.u.reads != 1) return false;
    const use u = s.u;
    if (u.op <= static_cast<int32_t>(p) || !takesRegister(ops[u.op], u.which) || target[u.op]) return false;
    for (size_t k = p + 1; k < static_cast<size_t>(u.op); k++)
      if (callsOut(ops[k]) || branches(ops[k]) || target[k]) return false;
    return true;
  };
  int32_t stack[kStackRegisters];  // temps now in registers, bottom first
  int depth = 0, deepest = 0;
  for (size_t k = first; k < end; k++) {
    const vmOp& op = ops[k];
    const bool aReg = op.a.space == cellSpace::temp && held[op.a.index] == stamp;
    const bool bReg = op.b.space == cellSpace::temp && held[op.b.index] == stamp;
    if (bReg) {
      if (depth == 0 || stack[depth - 1] != op.b.index) return false;
      --depth;
      rb[k] = static_cast<int8_t>(kFirstStackRegister + depth);
    }
    if (aReg) {
      if (depth == 0 || stack[depth - 1] != op.a.index) return false;
      --depth;
      ra[k] = static_cast<int8_t>(kFirstStackRegister + depth);
    }
    if (depth < kStackRegisters && eligible(k)) {
      rr[k] = static_cast<int8_t>(kFirstStackRegister + depth);
      held[op.r.index] = stamp;
      stack[depth++] = op.r.index;
      if (depth > deepest) deepest = depth;
    }
  }
  if (depth != 0) return false;
  if (deepest > stackDepth) stackDepth = deepest;
  return true;
}

// The value stack takes xmm8 up as deep as some statement needs; the rest
// of xmm2..xmm15 (but xmm6) hold cached cells.
void emitter::planRegisters() {
  const size_t n = prog.ops.size();
  regA.assign(n, 0);
  regB.assign(n, 0);
  regR.assign(n, 0);
  reader.assign(static_cast<size_t>(prog.tempCount), stampedUse{});
  inRegister.assign(static_cast<size_t>(prog.tempCount), 0);
  for (size_t s = 0; s < prog.statementStarts.size(); s++) {
    const size_t first = static_cast<size_t>(prog.statementStarts[s]);
    const size_t end = s + 1 < prog.statementStarts.size() ? static_cast<size_t>(prog.statementStarts[s + 1]) : n;
    if (!planStatement(first, end))
      for (size_t k = first; k < end; k++) regA[k] = regB[k] = regR[k] = 0;
  }
  cacheRegs = {2, 3, 4, 5, 7};
  for (int r = kFirstStackRegister + stackDepth; r < 16; r++) cacheRegs.push_back(static_cast<uint8_t>(r));
  for (size_t i = 0; i < cacheRegs.size(); i++) slotBitOfReg[cacheRegs[i]] = 1u << i;
}

// Emitters of comparisons and inline rows.

// Compares a (in xmm0) with b (in xmm1) for one of the comparison rows;
// the returned condition holds when the row yields 1. Unordered operands
// make every row but `!=` false, as in vm/builtinSemantics.h. Clobbers both.
cond emitter::emitComparison(double (*fn)(double, double)) {
  if (fn == rowEqual || fn == rowNotEqual) {
    a.sd(subsd, x1, x0);
    a.pd(andpd, x1, slot(kAbsMask));
    a.movsd(x0, slot(kThreshold));
    a.pd(ucomisd, x0, x1);  // threshold > |b - a|, false when unordered
    return fn == rowEqual ? above : belowEq;
  }
  if (fn == rowBelow || fn == rowBelowEq) {
    a.pd(ucomisd, x1, x0);
    return fn == rowBelow ? above : aboveEq;
  }
  a.pd(ucomisd, x0, x1);
  return fn == rowAbove ? above : aboveEq;
}

// Comparisons, min, max, abs, sqr, sqrt, invsqrt, floor and ceil, each
// mirroring its function in vm/builtinSemantics.h, NaN included.
bool emitter::emitInlineValue(const vmOp& op, int aReg, int bReg, int rReg) {
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  if (!row) return false;
  if (op.code == vmOpCode::value2 && inlineValue2(row->value2)) {
    const auto fn = row->value2;
    if (fn == rowMin || fn == rowMax) {
      emitArith(fn == rowMin ? minsd : maxsd, op, aReg, bReg, rReg);
      return true;
    }
    load(x0, op.a, aReg);
    load(x1, op.b, bReg);
    a.setcc(emitComparison(fn), rax);
    a.movzxByte(rax, rax);
    a.cvtsi2sd(x0, rax);
    storeResult(x0, op.r, rReg);
    return true;
  }
  if (op.code == vmOpCode::value1 && inlineValue1(row->value1)) {
    emitUnary(op, aReg, rReg, row->value1);
    return true;
  }
  return false;
}

// Whether the op may change the cell: by name, as its result, or through
// a run-time address or a native row that may name any variable.
bool emitter::writesCell(const vmOp& op, const double* cell) const {
  if (op.code == vmOpCode::native) return true;
  if (op.code == vmOpCode::store || op.code == vmOpCode::set) {
    if (op.a.isLink()) return !linkToMemory[op.a.index];
    return op.a.space == cellSpace::fixed && op.a.fixed == cell;
  }
  return producesValue(op) && op.r.space == cellSpace::fixed && op.r.fixed == cell;
}

// Planning: sin and cos of one variable paired into one sincos call.

// Pairs each sin or cos of a variable with a later cos or sin of it when
// every path to the second runs the first last, with nothing in between
// that may change the variable: no jump from before the first or from the
// second on lands between them. Looks a bounded way ahead, so compiling
// stays linear.
void emitter::pairTrigOps() {
  const size_t n = prog.ops.size();
  if (trigAt.size() < 2) return;
  trigCell.assign(n, -1);
  trigFirst.assign(n, 0);
  int32_t next = 0;
  constexpr size_t kLookAhead = 96;
  for (const int32_t at : trigAt) {
    const size_t s = static_cast<size_t>(at);
    if (trigCell[s] >= 0) continue;
    const double* x = prog.ops[s].a.fixed;
    const auto want = vmRowAt(prog.ops[s].row)->value1 == rowSin ? rowCos : rowSin;
    int32_t reachedFrom = -1;  // latest jump into the stretch so far
    for (size_t k = s + 1; k < n && k < s + kLookAhead; k++) {
      if (isTarget[k]) {
        const opCounts::target& from = targets[static_cast<size_t>(targetOf[k])];
        if (from.firstSource <= static_cast<int32_t>(s)) break;
        reachedFrom = std::max(reachedFrom, from.lastSource);
      }
      const vmOp& op = prog.ops[k];
      if (isTrig(op) && op.a.fixed == x && vmRowAt(op.row)->value1 == want && trigCell[k] < 0 &&
          reachedFrom < static_cast<int32_t>(k)) {
        trigCell[s] = trigCell[k] = next++;
        trigFirst[s] = 1;
        break;
      }
      if (writesCell(op, x)) break;
    }
  }
}

// The halves of a paired sin and cos: the first calls the C library's
// sincos, which writes both into the pair's two cells, and each half reads
// its own. The C library computes sincos with the very code of sin and cos,
// so the results are the same to the bit.
bool emitter::emitTrigHalf(size_t i) {
  if (trigCell.empty() || trigCell[i] < 0) return false;
  const vmOp& op = prog.ops[i];
  const mem sine = slot(trigBase + 2 * trigCell[i]), cosine = slot(trigBase + 2 * trigCell[i] + 1);
  if (trigFirst[i]) {
    load(x0, op.a, 0);
    a.lea(rdi, sine);
    a.lea(rsi, cosine);
    void (*const libSincos)(double, double*, double*) = ::sincos;
    callFunction(reinterpret_cast<const void*>(libSincos));
  }
  const xmm d = resultRegister(op.r, regR[i]);
  a.movsd(d, vmRowAt(op.row)->value1 == rowSin ? sine : cosine);
  finishResult(d, op.r, regR[i]);
  return true;
}

// A comparison whose only reader is the jumpIfFalse right after it: the
// flags decide the jump, no 0 or 1 is made. Jumps when the comparison
// fails, unordered operands included, as the 0 it would have made does.
bool emitter::emitCompareAndJump(size_t i) {
  const vmOp& op = prog.ops[i];
  if (op.code != vmOpCode::value2 || i + 1 >= prog.ops.size() || !regR[i] || isTarget[i + 1]) return false;
  const vmOp& next = prog.ops[i + 1];
  if (next.code != vmOpCode::jumpIfFalse || !(next.a == op.r) || regA[i + 1] != regR[i]) return false;
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  if (!row) return false;
  const auto fn = row->value2;
  if (!inlineValue2(fn) || fn == rowMin || fn == rowMax) return false;
  skipNext = true;
  if (fn == rowEqual || fn == rowNotEqual) {
    load(x0, op.a, regA[i]);
    load(x1, op.b, regB[i]);
    flushDirty();
    // x86 conditions come in pairs that differ in the low bit: the opposite.
    jumpIfTo(static_cast<cond>(emitComparison(fn) ^ 1), next.target);
    return true;
  }
  // The ordered rows compare b with a (below) or a with b (above), as
  // emitComparison does, from the registers or cells the operands are in.
  const bool belowRow = fn == rowBelow || fn == rowBelowEq;
  source first = belowRow ? operand(op.b, regB[i], r10) : operand(op.a, regA[i], r10);
  if (!first.inRegister) {
    a.movsd(x0, first.cell);
    first = {true, x0, {}};
  }
  pin(first);
  const source second = belowRow ? operand(op.a, regA[i], r11) : operand(op.b, regB[i], r11);
  pinned = 0;
  flushDirty();
  if (second.inRegister)
    a.pd(ucomisd, first.reg, second.reg);
  else
    a.pd(ucomisd, first.reg, second.cell);
  const cond holds = fn == rowBelow || fn == rowAbove ? above : aboveEq;
  jumpIfTo(static_cast<cond>(holds ^ 1), next.target);
  return true;
}

void emitter::emitValue(const vmOp& op, int aReg, int bReg, int rReg) {
  if (op.code == vmOpCode::binary &&
      (op.bin == binaryOp::mul || op.bin == binaryOp::div || op.bin == binaryOp::add || op.bin == binaryOp::sub)) {
    static constexpr sdOp codes[] = {mulsd, divsd, addsd, subsd};
    emitArith(codes[static_cast<int>(op.bin)], op, aReg, bReg, rReg);
    return;
  }
  if (op.code == vmOpCode::negate) {
    emitUnary(op, aReg, rReg, nullptr);
    return;
  }
  if (emitInlineValue(op, aReg, bReg, rReg)) return;
  // Everything else calls the function the portable back end calls.
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  const void* fn = nullptr;
  if (op.code == vmOpCode::binary) {
    fn = reinterpret_cast<const void*>(op.bin == binaryOp::bitAnd ? callBitAnd : callBitOr);
  } else if (op.code == vmOpCode::value1) {
    fn = row->value1 == rowSign  ? reinterpret_cast<const void*>(callSign)
         : row->value1 == rowNot ? reinterpret_cast<const void*>(callNot)
                                 : libraryRoutine(row->value1);
  } else {
    fn = row->value2 == rowMod ? reinterpret_cast<const void*>(callMod) : libraryRoutine(row->value2);
  }
  if (op.code != vmOpCode::value1) load(x1, op.b, bReg);
  load(x0, op.a, aReg);
  callFunction(fn);
  storeResult(x0, op.r, rReg);
}

// Emitters of stores and assignments.

sdOp storeCode(double (*fn)(double, double)) {
  return fn == opMul ? mulsd : fn == opDiv ? divsd : fn == opSub ? subsd : addsd;
}

// a op= b on a variable or constant the cell cache holds: computed in its
// register and written back later, like any assignment.
void emitter::emitStoreInPlace(const vmOp& op, int bReg, double (*fn)(double, double)) {
  const double* key = cacheKey(op.a);
  const xmm d{static_cast<uint8_t>(cachedValue(key, op.a, r10))};
  pinned |= slotBitOfReg[d.id];
  const source bv = bReg ? source{true, xmm{static_cast<uint8_t>(bReg)}, {}} : operand(op.b, 0, r11);
  pinned = 0;
  arith(storeCode(fn), d, bv);
  markDirty(d);  // pinned above, so still the slot of the cell
}

// a = fn(a, b). A cell named by a link may be any variable, so after
// writing through one the cache is forgotten, unless the link only ever
// holds memory slots.
void emitter::emitStore(const vmOp& op, int bReg) {
  const auto fn = vmRowAt(op.row)->value2;
  const bool viaLink = op.a.isLink();
  beforeLinkAccess(op.a);
  if (!viaLink && inlineStore(fn) && cacheKey(op.a)) {
    emitStoreInPlace(op, bReg, fn);
    linkToStoredCell(op);
    return;
  }
  if (bReg) a.movapd(x1, xmm{static_cast<uint8_t>(bReg)});
  if (viaLink) {
    linkPointer(rbx, op.a.index);
    a.movsd(x0, mem{rbx});
  } else {
    load(x0, op.a, 0);
  }
  if (inlineStore(fn)) {
    const sdOp code = storeCode(fn);
    if (bReg)
      a.sd(code, x0, x1);
    else
      arith(code, x0, operand(op.b, 0, r11));
  } else {
    if (!bReg) load(x1, op.b, 0);
    const void* f = fn == opBitAnd ? reinterpret_cast<const void*>(callBitAnd)
                    : fn == opBitOr ? reinterpret_cast<const void*>(callBitOr)
                    : fn == rowMod  ? reinterpret_cast<const void*>(callMod)
                                    : libraryRoutine(fn);
    callFunction(f);
  }
  if (viaLink) {
    a.movsd(mem{rbx}, x0);
    if (!linkToMemory[op.a.index]) forgetAll();
    writeLink(op.out, rbx);
    return;
  }
  storeCell(op.a, x0);
  linkToStoredCell(op);
}

// A store's result is its cell: a link that reads it gets the address.
void emitter::linkToStoredCell(const vmOp& op) {
  if (op.out < 0) return;
  cellPointer(rax, op.a);
  writeLink(op.out, rax);
}

// a = b; the result is b's cell.
void emitter::emitSet(const vmOp& op) {
  xmm value = x0;
  if (op.b.isLink()) {
    beforeLinkAccess(op.b);
    linkPointer(rcx, op.b.index);
    a.movsd(x0, mem{rcx});
  } else if (const source s = operand(op.b, 0, r10); s.inRegister) {
    value = s.reg;  // stored from where it is
  } else if (!op.a.isLink() && cacheKey(op.a)) {
    value = resultRegister(op.a, 0);  // straight into the variable's register
    a.movsd(value, s.cell);
  } else {
    a.movsd(x0, s.cell);
  }
  if (op.a.isLink()) {
    beforeLinkAccess(op.a);
    if (op.a.index == linkInR9) {
      a.movsd(mem{r9}, value);
    } else {
      linkPointer(rdx, op.a.index);
      a.movsd(mem{rdx}, value);
    }
    if (!linkToMemory[op.a.index]) forgetAll();
  } else {
    storeCell(op.a, value);
  }
  if (op.out >= 0) {
    if (!op.b.isLink()) cellPointer(rcx, op.b);
    writeLink(op.out, rcx);
  }
}

// Emitters of memory access (`_mem`, `_gmem`), native rows, logic and
// loops, and the dispatch over every operation.

void emitter::emitMem(const vmOp& op, int aReg) {
  if (op.code == vmOpCode::gmemIndex) {
    load(x0, op.a, 0);
    a.movImm(rdi, reinterpret_cast<uint64_t>(prog.memory));
    a.lea(rsi, cellAt(op.r, rsi));
    callFunction(reinterpret_cast<const void*>(gmemSlotOrZero));
    writeLink(op.out, rax);
    return;
  }
  // Fast path: the access reaches the page it reached last time. Index
  // toInt32(x + 0.00001); cvttsd2si gives INT32_MIN for anything out of
  // range, whose page number (64 up) no page cell ever holds. The miss and
  // slow paths are emitted after the section's code (emitSlowPaths), so the
  // fast one runs straight through.
  xmm index = x6;
  if (const source s = operand(op.a, aReg, r10); s.inRegister)
    index = s.reg;
  else
    a.movsd(x6, s.cell);
  const slowMemPath path{a.newLabel(), a.newLabel(), a.newLabel(), memSites++, index, cellAt(op.r, rsi),
                         cacheCell, dirtyMask};
  if (avx) {
    a.vsd(addsd, x0, index, slot(kIndexBias));
  } else {
    a.movapd(x0, index);
    a.sd(addsd, x0, slot(kIndexBias));
  }
  a.cvttsd2si(rax, x0);  // zero-extends into rax
  a.mov(rdx, rax);
  a.shr32(rdx, kMemPageBits);
  a.cmp32(rdx, sitePage(path.site));
  a.jcc(notEqual, path.entry);
  a.mov(rcx, sitePointer(path.site));
  a.bind(path.hit);
  // The pointer cell holds the page's address less the page's first index
  // times 8, so the whole index lands in the page without masking.
  a.lea(r9, mem{rcx, 0, static_cast<int8_t>(rax), 3});
  a.bind(path.back);
  slowPaths.push_back(path);
  if (op.out >= 0 && !linkOnlyInR9[op.out]) writeLink(op.out, r9);
  linkInR9 = op.out >= 0 ? op.out : -1;
}

// The other paths of `_mem`. A miss on another page that exists reads the
// page table, notes the page in the access's cells and goes back to the
// hit; otherwise the memory code finds or refuses the slot, with the cache
// as it was at that access written back before the call and read again
// after, and the value stack kept in cells across it, then back to the
// fast path's end. rax holds the index, rdx its page number.
void emitter::emitSlowPaths() {
  memoryRecord* record = &prog.memory->mem;
  for (const slowMemPath& path : slowPaths) {
    const label viaCall = a.newLabel();
    a.bind(path.entry);
    a.cmp32(rax, kMemSlots);
    a.jcc(aboveEq, viaCall);
    a.mov(rcx, fixedCell(reinterpret_cast<const double*>(&record->pages), rcx));
    a.test(rcx, rcx);
    a.jcc(equal, viaCall);
    a.mov(rcx, mem{rcx, 0, static_cast<int8_t>(rdx), 3});
    a.test(rcx, rcx);
    a.jcc(equal, viaCall);
    a.mov(sitePage(path.site), rdx);
    a.shl(rdx, kMemPageBits + 3);
    a.sub(rcx, rdx);
    a.mov(sitePointer(path.site), rcx);
    a.jmp(path.hit);
    a.bind(viaCall);
    a.movapd(x0, path.index);
    a.movImm(rdi, reinterpret_cast<uint64_t>(record));
    a.lea(rsi, path.temp);
    // Nothing looks a cell up after this: the slots are set without the
    // index slotOf keeps.
    cacheCell = path.cells;
    dirtyMask = path.dirty;
    storeDirty();
    for (int d = 0; d < stackDepth; d++) a.movsd(stackSave(d), xmm{static_cast<uint8_t>(kFirstStackRegister + d)});
    a.movImm(rax, reinterpret_cast<uint64_t>(slowPathClobberForced ? memSlotOrZeroClobbering : memSlotOrZero));
    a.call(rax);
    for (int d = 0; d < stackDepth; d++) a.movsd(xmm{static_cast<uint8_t>(kFirstStackRegister + d)}, stackSave(d));
    reloadCache();
    a.mov(r9, rax);
    a.jmp(path.back);
  }
}

void emitter::emitNative(const vmOp& op) {
  const builtinRow& row = *vmRowAt(op.row);
  const bool fx = row.kind == rowKind::fxNumber || row.kind == rowKind::fxCell;
  const cellRef* operands[3] = {&op.a, &op.b, &op.c};
  // Argument registers after the bound address (and the transform kind).
  const gpr args[] = {rsi, rdx, rcx, r8};
  int next = 0;
  if (row.kind == rowKind::transform) a.movImm(args[next++], static_cast<uint64_t>(row.constArg));
  for (int i = 0; i < row.nativeCells; i++) {
    if (i < row.paramCount) {
      cellPointer(args[next++], *operands[i]);
    } else {
      a.xor32(args[next], args[next]);  // get_bypass, get_slider: no second cell
      next++;
    }
  }
  a.movImm(rdi, fx ? reinterpret_cast<uint64_t>(prog.owner) : reinterpret_cast<uint64_t>(prog.memory));
  callFunction(reinterpret_cast<const void*>(row.native));
  if (row.kind == rowKind::fxNumber) {
    a.movsd(cellAt(op.r, r11), x0);
    return;
  }
  const label got = a.newLabel();
  a.test(rax, rax);
  a.jcc(notEqual, got);
  a.lea(rax, cellAt(op.r, rax));
  a.movImm32(mem{rax}, 0);
  a.bind(got);
  writeLink(op.out, rax);
}

// Decided by the left side alone: r = 0 (and) or 1 (or), done.
void emitter::emitLogicTest(const vmOp& op) {
  const label undecided = a.newLabel();
  load(x0, op.a, 0);
  flushDirty();
  a.pd(andpd, x0, slot(kAbsMask));
  a.movsd(x6, slot(kThreshold));
  a.pd(ucomisd, x6, x0);  // above: the value is false
  if (op.code == vmOpCode::andTest) {
    a.jcc(belowEq, undecided);
    a.movImm(rax, 0);
  } else {
    a.jcc(above, undecided);
    a.movImm(rax, 0x3FF0000000000000ull);  // 1.0
  }
  a.mov(cellAt(op.r, r11), rax);
  jumpTo(op.target);
  a.bind(undecided);
}

void emitter::emitLoopInit(const vmOp& op) {
  const label runs = a.newLabel();
  if (op.out >= 0) cellPointer(rbx, op.a);
  load(x0, op.a, 0);
  callFunction(reinterpret_cast<const void*>(loopCount));
  a.cmp32(rax, 1);
  a.jcc(greaterEq, runs);
  if (op.out >= 0) writeLink(op.out, rbx);
  jumpTo(op.target);
  a.bind(runs);
  a.movsxd(rax, rax);
  a.mov(slot(counterBase + op.counter), rax);
}

// On a back-edge, with every cell current: leave the section when the stop
// word says so. One byte compare and a branch that is never taken while the
// code runs normally.
void emitter::emitStopCheck() {
  if (stopExit < 0) stopExit = a.newLabel();
  a.testByte(fixedCell(reinterpret_cast<const double*>(&vmStopWord), rax), static_cast<uint8_t>(kStopBits));
  a.jcc(notEqual, stopExit);
}

void emitter::emitWhileNext(const vmOp& op) {
  const label done = a.newLabel();
  if (op.out >= 0) {
    cellPointer(rbx, op.a);
    writeLink(op.out, rbx);
  }
  load(x0, op.a, 0);
  flushDirty();
  jumpIfFalse(x0, done);
  emitStopCheck();
  a.inc(slot(counterBase + op.counter));
  a.cmp(slot(counterBase + op.counter), kMaxLoopRuns);
  jumpIfTo(less, op.target);
  a.bind(done);
}

void emitter::emitOp(size_t i) {
  const vmOp& op = prog.ops[i];
  switch (op.code) {
    case vmOpCode::binary:
    case vmOpCode::negate:
    case vmOpCode::value1:
      if (op.code == vmOpCode::value1 && emitTrigHalf(i)) break;
      [[fallthrough]];
    case vmOpCode::value2:
      if (op.code == vmOpCode::value2 && emitCompareAndJump(i)) break;
      emitValue(op, regA[i], regB[i], regR[i]);
      break;
    case vmOpCode::store: emitStore(op, regB[i]); break;
    case vmOpCode::set: emitSet(op); break;
    case vmOpCode::memIndex:
    case vmOpCode::gmemIndex: emitMem(op, regA[i]); break;
    case vmOpCode::native: emitNative(op); break;
    case vmOpCode::jumpIfFalse:
      load(x0, op.a, regA[i]);
      flushDirty();
      noteJump(op.target);
      jumpIfFalse(x0, labelOf(op.target));
      break;
    case vmOpCode::jump:
      flushDirty();
      if (static_cast<size_t>(op.target) == i + 1)
        noteJump(op.target);  // an empty else: arrive by falling through
      else
        jumpTo(op.target);
      break;
    case vmOpCode::andTest:
    case vmOpCode::orTest: emitLogicTest(op); break;
    case vmOpCode::andFinish:
    case vmOpCode::orFinish:
      load(x0, op.a, 0);
      callFunction(reinterpret_cast<const void*>(op.code == vmOpCode::andFinish ? callAndResult : callOrResult));
      a.movsd(cellAt(op.r, r11), x0);
      break;
    case vmOpCode::loopInit: emitLoopInit(op); break;
    case vmOpCode::loopNext:
      flushDirty();
      emitStopCheck();
      a.dec(slot(counterBase + op.counter));
      jumpIfTo(greater, op.target);
      break;
    case vmOpCode::whileInit: a.movImm32(slot(counterBase + op.counter), 0); break;
    case vmOpCode::whileNext: emitWhileNext(op); break;
    case vmOpCode::link:
      cellPointer(rax, op.a);
      writeLink(op.out, rax);
      break;
  }
}

// Prologue, epilogue and the build of the whole section.

// Saves the registers the code uses, and with a frame loop enters it: the
// arguments are kept in r12 (frames), r14 (count), r15 (second channel's
// offset) and rbp (stride). Both ways into the body leave spl0 and spl1 in
// the same cache registers.
void emitter::emitPrologue(label body, label frameTop) {
  for (gpr r : {rbx, rbp, r12, r13, r14, r15}) a.push(r);
  a.subImm(rsp, 8);  // six pushes and the return address: realign to 16
  a.movImm(r13, reinterpret_cast<uint64_t>(base));
  for (int32_t site = 0; site < memOps; site++) a.movImm32(sitePage(site), -1);
  if (!framed) return;
  a.mov(r12, rdi);
  a.mov(r14, rsi);
  a.mov(r15, rdx);
  a.mov(rbp, rcx);
  // A frame's samples live only in their registers until written back:
  // marked newer than their cells on both ways in.
  const xmm left{static_cast<uint8_t>(claimCache(prog.spl0))};
  const xmm right{static_cast<uint8_t>(claimCache(prog.spl1))};
  dirtyMask = 3;
  a.test(r12, r12);
  a.jcc(notEqual, frameTop);
  a.movsd(left, fixedCell(prog.spl0, r10));
  a.movsd(right, fixedCell(prog.spl1, r10));
  a.jmp(body);
  a.bind(frameTop);
  a.movsd(left, mem{r12});
  a.movsd(right, mem{r12, 0, static_cast<int8_t>(r15), 0});
  a.bind(body);
}

void emitter::storeSample(const mem& to, const cellRef& from) {
  const source s = operand(from, 0, r10);
  if (!s.inRegister) a.movsd(x0, s.cell);
  a.movsd(to, s.inRegister ? s.reg : x0);
}

void emitter::emitEpilogue(label frameTop) {
  flushDirty();
  if (framed) {
    const label exit = a.newLabel();
    a.test(r12, r12);
    a.jcc(equal, exit);
    const cellRef left{cellSpace::fixed, 0, prog.spl0}, right{cellSpace::fixed, 0, prog.spl1};
    storeSample(mem{r12, 0, static_cast<int8_t>(r15), 0}, right);
    storeSample(mem{r12}, left);
    a.add(r12, rbp);
    a.dec32(r14);
    a.jcc(notEqual, frameTop);
    a.bind(exit);
  }
  a.addImm(rsp, 8);
  for (gpr r : {r15, r14, r13, r12, rbp, rbx}) a.pop(r);
  a.ret();
}

// A stopped section returns from where its loop was: nothing is on the
// stack but what the prologue put there, and the cells are current.
void emitter::emitStopExit() {
  if (stopExit < 0) return;
  a.bind(stopExit);
  a.addImm(rsp, 8);
  for (gpr r : {r15, r14, r13, r12, rbp, rbx}) a.pop(r);
  a.ret();
}

bool emitter::build() {
  const size_t n = prog.ops.size();
  planRegisters();
  pairTrigOps();
  slowPaths.reserve(static_cast<size_t>(memOps));
  a.reserve(256 + n * 32);
  // Labels: one per target, then a few per memory access and test.
  a.reserveJumps(targets.size() + 3 * static_cast<size_t>(memOps) + n / 4 + 16);
  for (size_t j = 0; j < targets.size(); j++) {
    [[maybe_unused]] const label l = a.newLabel();
    assert(l == static_cast<label>(j));
  }
  const label body = a.newLabel(), frameTop = a.newLabel();
  emitPrologue(body, frameTop);
  joined.reset(new cacheState[targets.size()]);
  hasJoin.assign(targets.size(), 0);
  for (size_t i = 0; i < n; i++) {
    if (isTarget[i]) enterTarget(i);
    if (skipNext) {
      skipNext = false;
      continue;
    }
    emitOp(i);
  }
  if (isTarget[n]) enterTarget(n);
  emitEpilogue(frameTop);
  emitStopExit();
  emitSlowPaths();
  return a.resolve();
}

}  // namespace

// Entry: the back end's interface (vm/nativeBackend.h) and the switches
// tests use.

bool vmNativeAvailable() { return true; }

void vmNativeForceFarCells(bool on) { farCellsForced = on; }

void vmNativeForceSlowPathClobber(bool on) { slowPathClobberForced = on; }

void vmNativeForceSse(bool on) { sseForced = on; }

compiledCode* buildNativeCode(const vmProgram& program) {
  try {
    auto code = std::make_unique<nativeCode>();
    const emitter::opCounts counts(program);
    code->cells = std::make_unique<double[]>(static_cast<size_t>(emitter::cellCount(program, counts)));
    double* cells = code->cells.get();
    const auto bits = [](double* cell, uint64_t v) { std::memcpy(cell, &v, sizeof v); };
    bits(&cells[kSignMask], 0x8000000000000000ull);
    bits(&cells[kSignMask + 1], 0x8000000000000000ull);
    bits(&cells[kAbsMask], 0x7FFFFFFFFFFFFFFFull);
    bits(&cells[kAbsMask + 1], 0x7FFFFFFFFFFFFFFFull);
    cells[kThreshold] = kTruthThreshold;
    cells[kOne] = 1.0;
    cells[kIndexBias] = 0.00001;
    for (size_t i = 0; i < program.constants.size(); i++) cells[kPoolSlots + i] = program.constants[i];
    emitter e(program, counts, cells);
    if (!e.build()) return nullptr;
    const size_t size = e.a.size();
    if (!code->text.adopt(e.a.takeBlock(), size)) return nullptr;
    code->entry = reinterpret_cast<entryFn>(const_cast<void*>(code->text.text()));
    code->run = runNative;
    if (e.hasFrameLoop()) code->runFrames = runNativeFrames;
    code->backendName = "native";
    return code.release();
  } catch (const std::bad_alloc&) {
    return nullptr;  // the portable back end takes the section
  }
}

#else

bool vmNativeAvailable() { return false; }

void vmNativeForceFarCells(bool) {}

void vmNativeForceSlowPathClobber(bool) {}

void vmNativeForceSse(bool) {}

compiledCode* buildNativeCode(const vmProgram&) { return nullptr; }

#endif
