// x86-64 code for the operation list. See vm/nativeBackend.h.
//
// Register use inside generated code:
//   r13   base of the section's own cells: a pool of masks and constants,
//         then the literal cells, temps, link slots and loop counters; any
//         cell within reach of a 32-bit displacement is addressed from here
//   rbx   a cell address that must survive a call
//   xmm8-15  a stack of values handed from the operation that makes them to
//         the one that reads them, when no cell can observe them: read once,
//         with no call, branch or jump target in between
// xmm0, xmm1 and xmm6 are scratch.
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
#include "vm/programShape.h"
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
  emitter(const vmProgram& p, double* cells)
      : CodeGenerator(4096 + p.ops.size() * 48, AutoGrow), prog(p), base(cells) {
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
  programShape shape;
  std::vector<int8_t> regA, regB, regR;  // per op: xmm register of a, b, r; 0 for the cell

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
  // A value from its register (reg > 0) or its cell.
  void load(const Xmm& x, const cellRef& ref, int reg) { load(x, ref, reg, r10); }
  void load(const Xmm& x, const cellRef& ref, int reg, const Reg64& scratch) {
    if (reg)
      movapd(x, Xmm(reg));
    else
      movsd(x, cellAt(ref, scratch));
  }
  void storeResult(const Xmm& x, const cellRef& r, int reg) {
    if (reg)
      movapd(Xmm(reg), x);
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

  bool planStatement(size_t first, size_t end);
  void planRegisters();
  void emitOp(size_t i);
  void emitValue(const vmOp& op, int aReg, int bReg, int rReg);
  void emitStore(const vmOp& op, int bReg);
  void emitNative(const vmOp& op);
  void emitMem(const vmOp& op);
};

bool inlineValue2(double (*fn)(double, double)) {
  return fn == rowBelow || fn == rowAbove || fn == rowBelowEq || fn == rowAboveEq || fn == rowMin ||
         fn == rowMax || fn == rowEqual || fn == rowNotEqual;
}
bool inlineValue1(double (*fn)(double)) { return fn == rowAbs || fn == rowSqr || fn == rowSqrt || fn == rowInvsqrt; }
bool inlineStore(double (*fn)(double, double)) { return fn == opMul || fn == opDiv || fn == opAdd || fn == opSub; }

// Operations whose code calls a function, which may change any xmm register.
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
  if (op.code == vmOpCode::jumpIfFalse) return which == 1;
  return false;
}

constexpr int kFirstStackRegister = 8, kStackRegisters = 8;

// Plans the register stack of one statement; false when its values do not
// come and go in stack order, and then the statement keeps them in cells.
bool emitter::planStatement(size_t first, size_t end) {
  struct use {
    int32_t op = -1;
    int which = 0;
  };
  std::vector<use> reader(static_cast<size_t>(prog.tempCount));
  for (size_t k = first; k < end; k++) {
    const vmOp& op = prog.ops[k];
    if (op.a.space == cellSpace::temp) reader[op.a.index] = {static_cast<int32_t>(k), 1};
    if (op.b.space == cellSpace::temp) reader[op.b.index] = {static_cast<int32_t>(k), 2};
  }
  // Whether the value op p makes can live in a register until its reader.
  const auto eligible = [&](size_t p) {
    const vmOp& op = prog.ops[p];
    if (!producesValue(op) || op.r.space != cellSpace::temp || shape.tempReads[op.r.index] != 1) return false;
    const use u = reader[op.r.index];
    if (u.op <= static_cast<int32_t>(p) || !takesRegister(prog.ops[u.op], u.which) || shape.isTarget[u.op]) return false;
    for (size_t k = p + 1; k < static_cast<size_t>(u.op); k++)
      if (callsOut(prog.ops[k]) || branches(prog.ops[k]) || shape.isTarget[k]) return false;
    return true;
  };
  std::vector<int32_t> stack;  // temps now in registers, bottom first
  std::vector<int8_t> inRegister(static_cast<size_t>(prog.tempCount), 0);
  for (size_t k = first; k < end; k++) {
    const vmOp& op = prog.ops[k];
    const bool aReg = op.a.space == cellSpace::temp && inRegister[op.a.index];
    const bool bReg = op.b.space == cellSpace::temp && inRegister[op.b.index];
    if (bReg) {
      if (stack.empty() || stack.back() != op.b.index) return false;
      regB[k] = static_cast<int8_t>(kFirstStackRegister + stack.size() - 1);
      stack.pop_back();
    }
    if (aReg) {
      if (stack.empty() || stack.back() != op.a.index) return false;
      regA[k] = static_cast<int8_t>(kFirstStackRegister + stack.size() - 1);
      stack.pop_back();
    }
    if (eligible(k) && stack.size() < kStackRegisters) {
      regR[k] = static_cast<int8_t>(kFirstStackRegister + stack.size());
      inRegister[op.r.index] = 1;
      stack.push_back(op.r.index);
    }
  }
  return stack.empty();
}

void emitter::planRegisters() {
  const size_t n = prog.ops.size();
  regA.assign(n, 0);
  regB.assign(n, 0);
  regR.assign(n, 0);
  for (size_t s = 0; s < prog.statementStarts.size(); s++) {
    const size_t first = static_cast<size_t>(prog.statementStarts[s]);
    const size_t end = s + 1 < prog.statementStarts.size() ? static_cast<size_t>(prog.statementStarts[s + 1]) : n;
    countTempReads(prog, shape, first);
    if (!planStatement(first, end))
      for (size_t k = first; k < end; k++) regA[k] = regB[k] = regR[k] = 0;
  }
}

void emitter::emitValue(const vmOp& op, int aReg, int bReg, int rReg) {
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  if (op.code == vmOpCode::binary &&
      (op.bin == binaryOp::mul || op.bin == binaryOp::div || op.bin == binaryOp::add || op.bin == binaryOp::sub)) {
    load(xmm0, op.a, aReg);
    const Xmm breg(bReg ? bReg : 1);
    const Address mem = bReg ? qword[r13] : cellAt(op.b, r11);
    const Operand& b = bReg ? static_cast<const Operand&>(breg) : static_cast<const Operand&>(mem);
    switch (op.bin) {
      case binaryOp::mul: mulsd(xmm0, b); break;
      case binaryOp::div: divsd(xmm0, b); break;
      case binaryOp::add: addsd(xmm0, b); break;
      default: subsd(xmm0, b); break;
    }
    storeResult(xmm0, op.r, rReg);
    return;
  }
  if (op.code == vmOpCode::negate) {
    load(xmm0, op.a, aReg);
    xorpd(xmm0, slot(kSignMask));
    storeResult(xmm0, op.r, rReg);
    return;
  }
  // Rows computed inline: comparisons, min, max, abs, sqr, sqrt, invsqrt.
  // Each mirrors its function in vm/rowSemantics.h, NaN included.
  if (op.code == vmOpCode::value2 && row) {
    const auto fn = row->value2;
    if (inlineValue2(fn)) {
      load(xmm0, op.a, aReg);
      load(xmm1, op.b, bReg, r11);
      if (fn == rowMin || fn == rowMax) {
        // minsd b, a yields (b < a) ? b : a, which is a > b ? b : a.
        if (fn == rowMin)
          minsd(xmm1, xmm0);
        else
          maxsd(xmm1, xmm0);
        storeResult(xmm1, op.r, rReg);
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
      storeResult(xmm0, op.r, rReg);
      return;
    }
  }
  if (op.code == vmOpCode::value1 && row) {
    const auto fn = row->value1;
    if (inlineValue1(fn)) {
      load(xmm0, op.a, aReg);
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
      storeResult(xmm0, op.r, rReg);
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
  if (two) load(xmm1, op.b, bReg, r11);
  load(xmm0, op.a, aReg);
  callFunction(fn);
  storeResult(xmm0, op.r, rReg);
}

void emitter::emitStore(const vmOp& op, int bReg) {
  const builtinRow* row = vmRowAt(op.row);
  const auto fn = row->value2;
  const bool accIn = bReg != 0;
  if (accIn) movapd(xmm1, Xmm(bReg));  // a register operand never outlives its statement
  cellPointer(rbx, op.a);
  movsd(xmm0, qword[rbx]);
  const bool inlined = inlineStore(fn);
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

void emitter::emitOp(size_t i) {
  const vmOp& op = prog.ops[i];
  switch (op.code) {
    case vmOpCode::binary:
    case vmOpCode::negate:
    case vmOpCode::value1:
    case vmOpCode::value2: emitValue(op, regA[i], regB[i], regR[i]); break;
    case vmOpCode::store: emitStore(op, regB[i]); break;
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
      load(xmm0, op.a, regA[i]);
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
  analyseProgram(prog, shape);
  labels.resize(prog.ops.size() + 1);
  push(rbx);
  push(r12);
  push(r13);
  push(r14);
  push(r15);  // five pushes: calls from here see a 16-byte aligned stack
  mov(r13, reinterpret_cast<uint64_t>(base));
  planRegisters();
  const size_t n = prog.ops.size();
  for (size_t i = 0; i < n; i++) {
    if (shape.isTarget[i]) L(labels[i]);
    emitOp(i);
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
