// x86-64 code for the operation list. See vm/nativeBackend.h.
//
// Register use inside generated code:
//   r13   base of the section's own cells: a pool of masks and constants,
//         then the literal cells, temps, link slots and loop counters; any
//         cell within reach of a 32-bit displacement is addressed from here
//   rbx   a cell address that must survive a call
//   xmm7  the value handed from one operation to the next, when nobody
//         else can see it (the same rule as the portable accumulator)
// Everything the portable back end computes through a library call (sin,
// pow, _mod, ...) is called here through the very same function, so results
// agree to the bit.
#include "vm/nativeBackend.h"

#include "vm/vmBackend.h"

#if defined(__x86_64__) && __has_include(<xbyak/xbyak.h>)

#include <xbyak/xbyak.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vm/codegen.h"
#include "vm/compiledCode.h"
#include "vm/functionTable.h"
#include "vm/memory.h"
#include "vm/rowSemantics.h"

namespace {

using namespace Xbyak;

// The pool at the start of the cells, in 8-byte slots.
enum poolSlot : int {
  kSignMask = 0,  // 16 bytes: for xorpd
  kAbsMask = 2,   // 16 bytes: for andpd
  kThreshold = 4,
  kTwoPow31 = 5,
  kOne = 6,
  kIndexBias = 7,
  kPoolSlots = 8,
};

struct nativeCode : compiledCode {
  std::unique_ptr<CodeGenerator> gen;
  std::unique_ptr<double[]> cells;
  void (*entry)() = nullptr;
};

void runNative(compiledCode* code) { static_cast<nativeCode*>(code)->entry(); }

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

class emitter : public CodeGenerator {
 public:
  emitter(const vmProgram& p, double* cells) : CodeGenerator(4096, AutoGrow), prog(p), base(cells) {
    setDefaultJmpNEAR(true);
    constBase = kPoolSlots;
    tempBase = constBase + static_cast<int64_t>(prog.constants.size());
    linkBase = tempBase + prog.tempCount;
    counterBase = linkBase + prog.linkCount;
    zeroSlot = counterBase + prog.counterCount;
  }
  static int64_t cellCount(const vmProgram& p) {
    return kPoolSlots + static_cast<int64_t>(p.constants.size()) + p.tempCount + p.linkCount + p.counterCount + 1;
  }
  void build();

 private:
  const vmProgram& prog;
  double* base;
  int64_t constBase = 0, tempBase = 0, linkBase = 0, counterBase = 0, zeroSlot = 0;
  std::vector<Label> labels;
  std::vector<char> isTarget, isStatementStart;
  std::vector<int32_t> tempReads;

  Address slot(int64_t index) { return qword[r13 + static_cast<int32_t>(index * 8)]; }
  Address linkSlot(int32_t link) { return slot(linkBase + link); }

  // The address of a cell as an operand, using `scratch` when needed.
  Address cellAt(const cellRef& ref, const Reg64& scratch) {
    switch (ref.space) {
      case cellSpace::fixed: {
        const int64_t d = reinterpret_cast<intptr_t>(ref.fixed) - reinterpret_cast<intptr_t>(base);
        if (d > INT32_MIN / 2 && d < INT32_MAX / 2) return qword[r13 + static_cast<int32_t>(d)];
        mov(scratch, reinterpret_cast<uint64_t>(ref.fixed));
        return qword[scratch];
      }
      case cellSpace::constant: return slot(constBase + ref.index);
      case cellSpace::temp: return slot(tempBase + ref.index);
      case cellSpace::link:
        mov(scratch, linkSlot(ref.index));
        return qword[scratch];
      default: return slot(zeroSlot);
    }
  }
  // The address of a cell into a register.
  void cellPointer(const Reg64& dst, const cellRef& ref) {
    switch (ref.space) {
      case cellSpace::fixed: mov(dst, reinterpret_cast<uint64_t>(ref.fixed)); break;
      case cellSpace::link: mov(dst, linkSlot(ref.index)); break;
      default: lea(dst, cellAt(ref, dst)); break;
    }
  }
  void load(const Xmm& x, const cellRef& ref, bool fromAcc) { load(x, ref, fromAcc, r10); }
  void load(const Xmm& x, const cellRef& ref, bool fromAcc, const Reg64& scratch) {
    if (fromAcc)
      movapd(x, xmm7);
    else
      movsd(x, cellAt(ref, scratch));
  }
  void storeResult(const Xmm& x, const cellRef& r, bool toAcc) {
    if (toAcc)
      movapd(xmm7, x);
    else
      movsd(cellAt(r, r11), x);
  }
  void writeLink(int32_t link, const Reg64& pointer) {
    if (link >= 0) mov(linkSlot(link), pointer);
  }
  void callFunction(const void* fn) {
    mov(rax, reinterpret_cast<uint64_t>(fn));
    call(rax);
  }
  // Jumps to `to` when the value in x is false (magnitude below the
  // threshold; NaN is true). Clobbers x and xmm6.
  void jumpIfFalse(const Xmm& x, const Label& to) {
    andpd(x, slot(kAbsMask));
    movsd(xmm6, slot(kThreshold));
    ucomisd(xmm6, x);
    ja(to);
  }

  void analyse();
  void countTempReads(size_t first);
  int accumulatorReader(size_t i) const;
  void emitOp(size_t i, int accIn, bool accOut);
  void emitValue(const vmOp& op, int accIn, bool accOut);
  void emitStore(const vmOp& op, bool accIn);
  void emitNative(const vmOp& op);
  void emitMem(const vmOp& op);
};

void emitter::analyse() {
  const size_t n = prog.ops.size();
  labels.resize(n + 1);
  isTarget.assign(n + 1, 0);
  for (const vmOp& op : prog.ops)
    if (op.target >= 0) isTarget[op.target] = 1;
  isStatementStart.assign(n + 1, 0);
  for (int32_t s : prog.statementStarts) isStatementStart[s] = 1;
  isStatementStart[n] = 1;
  tempReads.assign(static_cast<size_t>(prog.tempCount), 0);
}

void emitter::countTempReads(size_t first) {
  std::fill(tempReads.begin(), tempReads.end(), 0);
  for (size_t i = first; i < prog.ops.size() && (i == first || !isStatementStart[i]); i++)
    for (const cellRef* ref : {&prog.ops[i].a, &prog.ops[i].b, &prog.ops[i].c})
      if (ref->space == cellSpace::temp) tempReads[ref->index]++;
}

bool producesValue(const vmOp& op) {
  return op.code == vmOpCode::binary || op.code == vmOpCode::negate || op.code == vmOpCode::value1 ||
         op.code == vmOpCode::value2;
}

int emitter::accumulatorReader(size_t i) const {
  const vmOp& op = prog.ops[i];
  if (!producesValue(op) || op.r.space != cellSpace::temp) return 0;
  if (isStatementStart[i + 1] || isTarget[i + 1] || tempReads[op.r.index] != 1) return 0;
  const vmOp& next = prog.ops[i + 1];
  const int which = next.a == op.r ? 1 : next.b == op.r ? 2 : 0;
  if (producesValue(next)) return which;
  if (next.code == vmOpCode::store && which == 2) return 2;
  if (next.code == vmOpCode::jumpIfFalse && which == 1) return 1;
  return 0;
}

void emitter::emitValue(const vmOp& op, int accIn, bool accOut) {
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  const bool aAcc = accIn == 1, bAcc = accIn == 2;
  if (op.code == vmOpCode::binary &&
      (op.bin == binaryOp::mul || op.bin == binaryOp::div || op.bin == binaryOp::add || op.bin == binaryOp::sub)) {
    load(xmm0, op.a, aAcc);
    if (bAcc) movapd(xmm1, xmm7);
    const Operand& b = bAcc ? static_cast<const Operand&>(xmm1) : static_cast<const Operand&>(cellAt(op.b, r11));
    switch (op.bin) {
      case binaryOp::mul: mulsd(xmm0, b); break;
      case binaryOp::div: divsd(xmm0, b); break;
      case binaryOp::add: addsd(xmm0, b); break;
      default: subsd(xmm0, b); break;
    }
    storeResult(xmm0, op.r, accOut);
    return;
  }
  if (op.code == vmOpCode::negate) {
    load(xmm0, op.a, aAcc);
    xorpd(xmm0, slot(kSignMask));
    storeResult(xmm0, op.r, accOut);
    return;
  }
  // Rows computed inline: comparisons, min, max, abs, sqr, sqrt, invsqrt.
  // Each mirrors its function in vm/rowSemantics.h, NaN included.
  if (op.code == vmOpCode::value2 && row) {
    const auto fn = row->value2;
    if (fn == rowBelow || fn == rowAbove || fn == rowBelowEq || fn == rowAboveEq || fn == rowMin ||
        fn == rowMax || fn == rowEqual || fn == rowNotEqual) {
      load(xmm0, op.a, aAcc);
      load(xmm1, op.b, bAcc, r11);
      if (fn == rowMin || fn == rowMax) {
        // minsd b, a yields (b < a) ? b : a, which is a > b ? b : a.
        if (fn == rowMin)
          minsd(xmm1, xmm0);
        else
          maxsd(xmm1, xmm0);
        storeResult(xmm1, op.r, accOut);
        return;
      }
      if (fn == rowEqual || fn == rowNotEqual) {
        subsd(xmm1, xmm0);
        andpd(xmm1, slot(kAbsMask));
        movsd(xmm0, slot(kThreshold));
        ucomisd(xmm0, xmm1);  // threshold > |b - a|, false when unordered
        if (fn == rowEqual)
          seta(al);
        else
          setbe(al);
      } else if (fn == rowBelow) {
        ucomisd(xmm1, xmm0);
        seta(al);
      } else if (fn == rowAbove) {
        ucomisd(xmm0, xmm1);
        seta(al);
      } else if (fn == rowBelowEq) {
        ucomisd(xmm1, xmm0);
        setae(al);
      } else {
        ucomisd(xmm0, xmm1);
        setae(al);
      }
      movzx(eax, al);
      cvtsi2sd(xmm0, eax);
      storeResult(xmm0, op.r, accOut);
      return;
    }
  }
  if (op.code == vmOpCode::value1 && row) {
    const auto fn = row->value1;
    if (fn == rowAbs || fn == rowSqr || fn == rowSqrt || fn == rowInvsqrt) {
      load(xmm0, op.a, aAcc);
      if (fn == rowAbs) {
        andpd(xmm0, slot(kAbsMask));
      } else if (fn == rowSqr) {
        mulsd(xmm0, xmm0);
      } else if (fn == rowSqrt) {
        sqrtsd(xmm0, xmm0);
      } else {
        sqrtsd(xmm1, xmm0);
        movsd(xmm0, slot(kOne));
        divsd(xmm0, xmm1);
      }
      storeResult(xmm0, op.r, accOut);
      return;
    }
  }
  // Everything else calls the function the portable back end calls.
  const void* fn = nullptr;
  if (op.code == vmOpCode::binary) {
    fn = reinterpret_cast<const void*>(op.bin == binaryOp::bitAnd ? callBitAnd : callBitOr);
  } else if (op.code == vmOpCode::value1) {
    fn = row->value1 == rowSign  ? reinterpret_cast<const void*>(callSign)
         : row->value1 == rowNot ? reinterpret_cast<const void*>(callNot)
                                 : reinterpret_cast<const void*>(row->value1);
  } else {
    fn = row->value2 == rowMod ? reinterpret_cast<const void*>(callMod) : reinterpret_cast<const void*>(row->value2);
  }
  const bool two = op.code != vmOpCode::value1;
  if (two) load(xmm1, op.b, bAcc, r11);
  load(xmm0, op.a, aAcc);
  callFunction(fn);
  storeResult(xmm0, op.r, accOut);
}

void emitter::emitStore(const vmOp& op, bool accIn) {
  const builtinRow* row = vmRowAt(op.row);
  const auto fn = row->value2;
  if (accIn) movapd(xmm1, xmm7);
  cellPointer(rbx, op.a);
  movsd(xmm0, qword[rbx]);
  const bool inlined = fn == opMul || fn == opDiv || fn == opAdd || fn == opSub;
  if (!accIn && inlined) {
    const Address b = cellAt(op.b, r11);
    if (fn == opMul) mulsd(xmm0, b);
    else if (fn == opDiv) divsd(xmm0, b);
    else if (fn == opAdd) addsd(xmm0, b);
    else subsd(xmm0, b);
  } else {
    if (!accIn) movsd(xmm1, cellAt(op.b, r11));
    if (fn == opMul) mulsd(xmm0, xmm1);
    else if (fn == opDiv) divsd(xmm0, xmm1);
    else if (fn == opAdd) addsd(xmm0, xmm1);
    else if (fn == opSub) subsd(xmm0, xmm1);
    else {
      const void* f = fn == opBitAnd ? reinterpret_cast<const void*>(callBitAnd)
                      : fn == opBitOr ? reinterpret_cast<const void*>(callBitOr)
                      : fn == rowMod  ? reinterpret_cast<const void*>(callMod)
                                      : reinterpret_cast<const void*>(fn);
      callFunction(f);
    }
  }
  movsd(qword[rbx], xmm0);
  writeLink(op.out, rbx);
}

void emitter::emitMem(const vmOp& op) {
  Label slow, done;
  if (op.code == vmOpCode::memIndex) {
    memoryRecord* record = &prog.memory->mem;
    // Fast path: the page exists. Index toInt32(x + 0.00001); cvttsd2si
    // gives INT32_MIN for anything out of range, which the slow path refuses.
    movsd(xmm0, cellAt(op.a, r10));
    addsd(xmm0, slot(kIndexBias));
    cvttsd2si(eax, xmm0);
    cmp(eax, kMemSlots);
    jae(slow);
    mov(rcx, reinterpret_cast<uint64_t>(&record->pages));
    mov(rcx, qword[rcx]);
    test(rcx, rcx);
    jz(slow);
    mov(edx, eax);
    shr(edx, 14);
    mov(rcx, qword[rcx + rdx * 8]);
    test(rcx, rcx);
    jz(slow);
    and_(eax, kMemPageCells - 1);
    lea(rax, qword[rcx + rax * 8]);
    jmp(done);
    L(slow);
    mov(rdi, reinterpret_cast<uint64_t>(record));
    movsd(xmm0, cellAt(op.a, r10));
    lea(rsi, cellAt(op.r, rsi));
    callFunction(reinterpret_cast<const void*>(memSlotOrZero));
    L(done);
  } else {
    mov(rdi, reinterpret_cast<uint64_t>(prog.memory));
    movsd(xmm0, cellAt(op.a, r10));
    lea(rsi, cellAt(op.r, rsi));
    callFunction(reinterpret_cast<const void*>(gmemSlotOrZero));
  }
  writeLink(op.out, rax);
}

void emitter::emitNative(const vmOp& op) {
  const builtinRow& row = *vmRowAt(op.row);
  const bool fx = row.kind == rowKind::fxNumber || row.kind == rowKind::fxCell;
  const cellRef* operands[3] = {&op.a, &op.b, &op.c};
  // Argument registers after the bound address (and the transform kind).
  const Reg64 args[] = {rsi, rdx, rcx, r8};
  int next = 0;
  if (row.kind == rowKind::transform) mov(args[next++], row.constArg);
  for (int i = 0; i < row.nativeCells; i++) {
    if (i < row.paramCount)
      cellPointer(args[next++], *operands[i]);
    else
    {
      xor_(args[next], args[next]);  // get_bypass, get_slider: no second cell
      next++;
    }
  }
  mov(rdi, fx ? reinterpret_cast<uint64_t>(prog.owner) : reinterpret_cast<uint64_t>(prog.memory));
  callFunction(reinterpret_cast<const void*>(row.native));
  if (row.kind == rowKind::fxNumber) {
    movsd(cellAt(op.r, r11), xmm0);
    return;
  }
  Label got;
  test(rax, rax);
  jnz(got);
  lea(rax, cellAt(op.r, rax));
  mov(qword[rax], 0);
  L(got);
  writeLink(op.out, rax);
}

void emitter::emitOp(size_t i, int accIn, bool accOut) {
  const vmOp& op = prog.ops[i];
  switch (op.code) {
    case vmOpCode::binary:
    case vmOpCode::negate:
    case vmOpCode::value1:
    case vmOpCode::value2: emitValue(op, accIn, accOut); break;
    case vmOpCode::store: emitStore(op, accIn == 2); break;
    case vmOpCode::set:
      cellPointer(rcx, op.b);
      movsd(xmm0, qword[rcx]);
      movsd(cellAt(op.a, r10), xmm0);
      writeLink(op.out, rcx);
      break;
    case vmOpCode::memIndex:
    case vmOpCode::gmemIndex: emitMem(op); break;
    case vmOpCode::native: emitNative(op); break;
    case vmOpCode::jumpIfFalse:
      load(xmm0, op.a, accIn == 1);
      jumpIfFalse(xmm0, labels[op.target]);
      break;
    case vmOpCode::jump: jmp(labels[op.target]); break;
    case vmOpCode::andTest:
    case vmOpCode::orTest: {
      // Decided by the left side alone: r = 0 (and) or 1 (or), done.
      Label undecided;
      movsd(xmm0, cellAt(op.a, r10));
      andpd(xmm0, slot(kAbsMask));
      movsd(xmm6, slot(kThreshold));
      ucomisd(xmm6, xmm0);  // above: the value is false
      if (op.code == vmOpCode::andTest) {
        jbe(undecided);
        mov(rax, 0);
      } else {
        ja(undecided);
        mov(rax, 0x3FF0000000000000ull);  // 1.0
      }
      mov(cellAt(op.r, r11), rax);
      jmp(labels[op.target]);
      L(undecided);
      break;
    }
    case vmOpCode::andFinish:
    case vmOpCode::orFinish:
      movsd(xmm0, cellAt(op.a, r10));
      callFunction(reinterpret_cast<const void*>(op.code == vmOpCode::andFinish ? callAndResult : callOrResult));
      movsd(cellAt(op.r, r11), xmm0);
      break;
    case vmOpCode::loopInit: {
      Label runs;
      cellPointer(rbx, op.a);
      movsd(xmm0, qword[rbx]);
      callFunction(reinterpret_cast<const void*>(loopCount));
      cmp(eax, 1);
      jge(runs);
      writeLink(op.out, rbx);
      jmp(labels[op.target]);
      L(runs);
      movsxd(rax, eax);
      mov(slot(counterBase + op.counter), rax);
      break;
    }
    case vmOpCode::loopNext:
      dec(slot(counterBase + op.counter));
      jg(labels[op.target]);
      break;
    case vmOpCode::whileInit: mov(slot(counterBase + op.counter), 0); break;
    case vmOpCode::whileNext: {
      Label done;
      cellPointer(rbx, op.a);
      writeLink(op.out, rbx);
      movsd(xmm0, qword[rbx]);
      jumpIfFalse(xmm0, done);
      inc(slot(counterBase + op.counter));
      cmp(slot(counterBase + op.counter), kMaxLoopRuns);
      jl(labels[op.target]);
      L(done);
      break;
    }
    case vmOpCode::link:
      cellPointer(rax, op.a);
      writeLink(op.out, rax);
      break;
  }
}

void emitter::build() {
  analyse();
  push(rbx);
  push(r12);
  push(r13);
  push(r14);
  push(r15);  // five pushes: calls from here see a 16-byte aligned stack
  mov(r13, reinterpret_cast<uint64_t>(base));
  int accIn = 0;
  const size_t n = prog.ops.size();
  for (size_t i = 0; i < n; i++) {
    if (isStatementStart[i]) countTempReads(i);
    L(labels[i]);
    const int reader = accumulatorReader(i);
    emitOp(i, accIn, reader != 0);
    accIn = reader;
  }
  L(labels[n]);
  pop(r15);
  pop(r14);
  pop(r13);
  pop(r12);
  pop(rbx);
  ret();
  ready(PROTECT_RE);
}

}  // namespace

bool vmNativeAvailable() { return true; }

compiledCode* buildNativeCode(const vmProgram& program) {
  try {
    auto code = std::make_unique<nativeCode>();
    code->cells = std::make_unique<double[]>(static_cast<size_t>(emitter::cellCount(program)));
    double* cells = code->cells.get();
    const auto bits = [](double* cell, uint64_t v) { std::memcpy(cell, &v, sizeof v); };
    bits(&cells[kSignMask], 0x8000000000000000ull);
    bits(&cells[kAbsMask], 0x7FFFFFFFFFFFFFFFull);
    cells[kThreshold] = kTruthThreshold;
    cells[kTwoPow31] = 2147483648.0;
    cells[kOne] = 1.0;
    cells[kIndexBias] = 0.00001;
    for (size_t i = 0; i < program.constants.size(); i++) cells[kPoolSlots + i] = program.constants[i];
    code->gen = std::make_unique<emitter>(program, cells);
    static_cast<emitter&>(*code->gen).build();
    code->entry = code->gen->getCode<void (*)()>();
    code->run = runNative;
    code->backendName = "native";
    return code.release();
  } catch (const std::exception&) {
    return nullptr;  // the portable back end takes the section
  }
}

#else

bool vmNativeAvailable() { return false; }

compiledCode* buildNativeCode(const vmProgram&) { return nullptr; }

#endif
