// Direct-threaded code for the operation list of vm/codegen.h.
//
// The code is an array of words: a handler address, then the handler's
// operands (cell addresses, a jump target, a counter). Each handler does its
// work and jumps straight to the next handler, so an operation costs one
// indirect jump. A cell known only at run time (a link) is written by its
// producer into the operand word of the one operation that reads it, so every
// handler reaches every operand through a single pointer.
#include "vm/portableBackend.h"

#include <cassert>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "vm/builtinSemantics.h"
#include "vm/codegen.h"
#include "vm/compiledCode.h"
#include "vm/functionTable.h"
#include "vm/memory.h"
#include "vm/programShape.h"
#include "vm/vmStop.h"

#if defined(__GNUC__)
// With GCC or Clang each word holds a handler's label address and handlers reach each other by
// computed goto; otherwise each word holds its pOp number and a switch dispatches on it.
#define QV_THREADED 1  // labels as values; elsewhere a switch does the job
#else
#define QV_THREADED 0
#endif

namespace {

// One word of threaded code; the handler that owns the word decides which member it reads. An out
// word points at another word's cell member, so a producer can redirect that operand at run time.
union pWord {
  void* label;
  intptr_t number;
  double* cell;
  double** out;
  pWord* jump;
  int64_t* counter;
  vmMemory* memory;
  effectInstance* owner;
  void (*native)();
  double (*f1)(double);
  double (*f2)(double, double);
};

// Operations on values come in forms by where each operand comes from and
// where the result goes: a cell (M) or the accumulator (A), a register that
// carries a value from one operation to the next without a trip through
// memory. Binary forms: MM_M, MM_A, AM_M, AM_A, MA_M, MA_A; unary forms:
// M_M, M_A, A_M, A_A. The order of the forms is the order of formOffset().
#define QV_BIN_FORMS(F, n) F(n##_MM_M) F(n##_MM_A) F(n##_AM_M) F(n##_AM_A) F(n##_MA_M) F(n##_MA_A)
#define QV_UN_FORMS(F, n) F(n##_M_M) F(n##_M_A) F(n##_A_M) F(n##_A_A)
#define QV_STORE_FORMS(F, n) F(n##_M) F(n##_A)

#define QV_BIN_FAMILIES(X)                                                                 \
  X(mul) X(div) X(add) X(sub) X(bitAnd) X(bitOr) X(equal) X(notEqual) X(below) X(above) \
  X(belowEq) X(aboveEq) X(mod) X(minOp) X(maxOp) X(call2)
#define QV_UN_FAMILIES(X) X(neg) X(notOp) X(sqr) X(absOp) X(sign) X(call1)
#define QV_STORE_FAMILIES(X) \
  X(storeMul) X(storeDiv) X(storeAdd) X(storeSub) X(storeOr) X(storeAnd) X(storeCall) X(jumpIfFalse)

// Two arithmetic operations in one handler: a OUTER (c INNER d), for chains
// like b0*x + b1*x1 + ... The product still goes through a double of its
// own, so the result is rounded exactly as two separate operations would be.
// Forms M_M, M_A, A_M, A_A by where a comes from and the result goes.
// Ordered outer-major in binaryOp order (mul, div, add, sub).
#define QV_FUSED_FAMILIES(X)                                                              \
  X(mulMul, *, *) X(mulDiv, *, /) X(mulAdd, *, +) X(mulSub, *, -) X(divMul, /, *)        \
  X(divDiv, /, /) X(divAdd, /, +) X(divSub, /, -) X(addMul, +, *) X(addDiv, +, /)        \
  X(addAdd, +, +) X(addSub, +, -) X(subMul, -, *) X(subDiv, -, /) X(subAdd, -, +)        \
  X(subSub, -, -)

#define QV_SINGLE_OPS(X)                                                                     \
  X(end) X(copy1) X(copy2) X(copy3) X(copy4) X(set) X(mem) X(gmem) X(memCell1) X(memCell3) \
  X(transform) X(fxNumber1) X(fxNumber2) X(fxNumber3) X(fxCell1) X(fxCell2) X(fxCell3)     \
  X(jump) X(andTest) X(andFinish) X(orTest) X(orFinish) X(loopInit) X(loopNext)            \
  X(whileInit) X(whileNext) X(link)

#define QV_ENUM(name) p_##name,
#define QV_BIN_ENUM(n) QV_BIN_FORMS(QV_ENUM, n)
#define QV_UN_ENUM(n) QV_UN_FORMS(QV_ENUM, n)
#define QV_STORE_ENUM(n) QV_STORE_FORMS(QV_ENUM, n)
#define QV_FUSED_ENUM(n, outer, inner) QV_UN_FORMS(QV_ENUM, n)
// Opcode numbers, in exactly the order of the labels table inside execute(), so a pOp indexes that
// table and both expansions must stay in step. Within a family the forms are consecutive, so a
// family base plus binaryForm() or unaryForm() picks the form.
enum pOp : int {
  QV_SINGLE_OPS(QV_ENUM) QV_BIN_FAMILIES(QV_BIN_ENUM) QV_UN_FAMILIES(QV_UN_ENUM)
      QV_STORE_FAMILIES(QV_STORE_ENUM) QV_FUSED_FAMILIES(QV_FUSED_ENUM) pOpCount
};
#undef QV_ENUM

// Owns everything the words point at. Cells and counters are fixed-size arrays allocated before
// translation, so their addresses written into words stay valid; sink receives link addresses that
// no operation reads.
struct portableCode : compiledCode {
  std::vector<pWord> words;
  std::unique_ptr<double[]> cells;      // constants, then temps, then a zero cell
  std::unique_ptr<int64_t[]> counters;  // loop and while counters
  double* sink = nullptr;               // where unread links go
};

// Runs threaded code from ip. Called once with ip nullptr to hand out the
// handler addresses, which exist only inside this function.
void execute(pWord* ip, void* const** table) {
#if QV_THREADED
#define QV_LABEL(name) &&op_##name,
#define QV_BIN_LABEL(n) QV_BIN_FORMS(QV_LABEL, n)
#define QV_UN_LABEL(n) QV_UN_FORMS(QV_LABEL, n)
#define QV_STORE_LABEL(n) QV_STORE_FORMS(QV_LABEL, n)
#define QV_FUSED_LABEL(n, outer, inner) QV_UN_FORMS(QV_LABEL, n)
  static void* const labels[] = {QV_SINGLE_OPS(QV_LABEL) QV_BIN_FAMILIES(QV_BIN_LABEL)
                                     QV_UN_FAMILIES(QV_UN_LABEL) QV_STORE_FAMILIES(QV_STORE_LABEL)
                                         QV_FUSED_FAMILIES(QV_FUSED_LABEL)};
#undef QV_LABEL
  // The table is static, so the label addresses handed out stay usable for every later run.
  if (!ip) {
    *table = labels;
    return;
  }
#define HANDLER(name) op_##name:
#define NEXT(n)      \
  do {               \
    ip += (n);       \
    goto* ip->label; \
  } while (0)
#define JUMP(to)     \
  do {               \
    ip = (to);       \
    goto* ip->label; \
  } while (0)
  // The accumulator lives for one run only; the translator uses it only between two adjacent units
  // of the same statement.
  double acc = 0;
  // From here control moves only through NEXT and JUMP until the end handler returns.
  goto* ip->label;
#else
  if (!ip) {
    *table = nullptr;
    return;
  }
#define HANDLER(name) case p_##name:
#define NEXT(n)        \
  do {                 \
    ip += (n);         \
    goto dispatch;     \
  } while (0)
#define JUMP(to)       \
  do {                 \
    ip = (to);         \
    goto dispatch;     \
  } while (0)
  double acc = 0;
dispatch:
  // Without labels, each word's number is a pOp and selects its case below.
  switch (ip->number) {
#endif

// K is the number of words between the handler and the operands (call2's
// function word).
#define BINARY(name, K, expr)                            \
  HANDLER(name##_MM_M) {                                 \
    const double a = *ip[1 + K].cell, b = *ip[2 + K].cell; \
    *ip[3 + K].cell = (expr);                            \
    NEXT(4 + K);                                         \
  }                                                      \
  HANDLER(name##_MM_A) {                                 \
    const double a = *ip[1 + K].cell, b = *ip[2 + K].cell; \
    acc = (expr);                                        \
    NEXT(3 + K);                                         \
  }                                                      \
  HANDLER(name##_AM_M) {                                 \
    const double a = acc, b = *ip[1 + K].cell;           \
    *ip[2 + K].cell = (expr);                            \
    NEXT(3 + K);                                         \
  }                                                      \
  HANDLER(name##_AM_A) {                                 \
    const double a = acc, b = *ip[1 + K].cell;           \
    acc = (expr);                                        \
    NEXT(2 + K);                                         \
  }                                                      \
  HANDLER(name##_MA_M) {                                 \
    const double a = *ip[1 + K].cell, b = acc;           \
    *ip[2 + K].cell = (expr);                            \
    NEXT(3 + K);                                         \
  }                                                      \
  HANDLER(name##_MA_A) {                                 \
    const double a = *ip[1 + K].cell, b = acc;           \
    acc = (expr);                                        \
    NEXT(2 + K);                                         \
  }
// Layout [handler, (function), a, r]: A_ forms drop the a word and _A forms drop the r word, which
// is why each form advances by a different count.
#define UNARY(name, K, expr)          \
  HANDLER(name##_M_M) {               \
    const double a = *ip[1 + K].cell; \
    *ip[2 + K].cell = (expr);         \
    NEXT(3 + K);                      \
  }                                   \
  HANDLER(name##_M_A) {               \
    const double a = *ip[1 + K].cell; \
    acc = (expr);                     \
    NEXT(2 + K);                      \
  }                                   \
  HANDLER(name##_A_M) {               \
    const double a = acc;             \
    *ip[1 + K].cell = (expr);         \
    NEXT(2 + K);                      \
  }                                   \
  HANDLER(name##_A_A) {               \
    const double a = acc;             \
    acc = (expr);                     \
    NEXT(1 + K);                      \
  }
// Compound assignments: [handler, (function), a, b, out] with b in a cell,
// or [handler, (function), a, out] with b in the accumulator.
#define STORE(name, K, expr)                        \
  HANDLER(name##_M) {                               \
    double* cell = ip[1 + K].cell;                  \
    const double a = *cell, b = *ip[2 + K].cell;    \
    *cell = (expr);                                 \
    *ip[3 + K].out = cell;                          \
    NEXT(4 + K);                                    \
  }                                                 \
  HANDLER(name##_A) {                               \
    double* cell = ip[1 + K].cell;                  \
    const double a = *cell, b = acc;                \
    *cell = (expr);                                 \
    *ip[2 + K].out = cell;                          \
    NEXT(3 + K);                                    \
  }
// A native that yields a cell, or none: then a new temp cell holding 0.
#define CELL_RESULT(expr) \
  do {                    \
    double* cell = (expr); \
    if (!cell) {          \
      cell = ip[7].cell;  \
      *cell = 0;          \
    }                     \
    *ip[8].out = cell;    \
    NEXT(9);              \
  } while (0)

// Layout [handler, a, c, d, r], with no a word in A_ forms and no r word in _A forms. c and d are
// the inner operation's cells; its own result cell is never written, since its only reader is this
// outer operation.
#define FUSED(name, outer, inner)                                   \
  HANDLER(name##_M_M) {                                             \
    const double t = *ip[2].cell inner * ip[3].cell;                \
    *ip[4].cell = *ip[1].cell outer t;                              \
    NEXT(5);                                                        \
  }                                                                 \
  HANDLER(name##_M_A) {                                             \
    const double t = *ip[2].cell inner * ip[3].cell;                \
    acc = *ip[1].cell outer t;                                      \
    NEXT(4);                                                        \
  }                                                                 \
  HANDLER(name##_A_M) {                                             \
    const double t = *ip[1].cell inner * ip[2].cell;                \
    *ip[3].cell = acc outer t;                                      \
    NEXT(4);                                                        \
  }                                                                 \
  HANDLER(name##_A_A) {                                             \
    const double t = *ip[1].cell inner * ip[2].cell;                \
    acc = acc outer t;                                              \
    NEXT(3);                                                        \
  }

  // finish() places this handler after the last operation, so running past it or jumping to op
  // count returns.
  HANDLER(end) return;
  QV_FUSED_FAMILIES(FUSED)
  BINARY(mul, 0, a * b)
  BINARY(div, 0, a / b)
  BINARY(add, 0, a + b)
  BINARY(sub, 0, a - b)
  BINARY(bitAnd, 0, opBitAnd(a, b))
  BINARY(bitOr, 0, opBitOr(a, b))
  BINARY(equal, 0, rowEqual(a, b))
  BINARY(notEqual, 0, rowNotEqual(a, b))
  BINARY(below, 0, rowBelow(a, b))
  BINARY(above, 0, rowAbove(a, b))
  BINARY(belowEq, 0, rowBelowEq(a, b))
  BINARY(aboveEq, 0, rowAboveEq(a, b))
  BINARY(mod, 0, rowMod(a, b))
  BINARY(minOp, 0, rowMin(a, b))
  BINARY(maxOp, 0, rowMax(a, b))
  BINARY(call2, 1, ip[1].f2(a, b))
  UNARY(neg, 0, -a)
  UNARY(notOp, 0, rowNot(a))
  UNARY(sqr, 0, rowSqr(a))
  UNARY(absOp, 0, rowAbs(a))
  UNARY(sign, 0, rowSign(a))
  UNARY(call1, 1, ip[1].f1(a))
  STORE(storeMul, 0, a * b)
  STORE(storeDiv, 0, a / b)
  STORE(storeAdd, 0, a + b)
  STORE(storeSub, 0, a - b)
  STORE(storeOr, 0, opBitOr(a, b))
  STORE(storeAnd, 0, opBitAnd(a, b))
  STORE(storeCall, 1, ip[1].f2(a, b))
  HANDLER(jumpIfFalse_M) {
    // Layout [handler, condition, target]; the _A form takes the condition from the accumulator
    // and has no condition word.
    if (!isTrue(*ip[1].cell)) JUMP(ip[2].jump);
    NEXT(3);
  }
  HANDLER(jumpIfFalse_A) {
    if (!isTrue(acc)) JUMP(ip[1].jump);
    NEXT(2);
  }
  // Assignments whose value nobody reads, in runs: [handler, a1, b1, ...].
  HANDLER(copy1) {
    *ip[1].cell = *ip[2].cell;
    NEXT(3);
  }
  HANDLER(copy2) {
    *ip[1].cell = *ip[2].cell;
    *ip[3].cell = *ip[4].cell;
    NEXT(5);
  }
  HANDLER(copy3) {
    *ip[1].cell = *ip[2].cell;
    *ip[3].cell = *ip[4].cell;
    *ip[5].cell = *ip[6].cell;
    NEXT(7);
  }
  HANDLER(copy4) {
    *ip[1].cell = *ip[2].cell;
    *ip[3].cell = *ip[4].cell;
    *ip[5].cell = *ip[6].cell;
    *ip[7].cell = *ip[8].cell;
    NEXT(9);
  }
  // Layout [handler, destination, source, out]: the value is copied, and the source cell's
  // address, not the destination's, goes to the link reader.
  HANDLER(set) {
    double* b = ip[2].cell;
    *ip[1].cell = *b;
    *ip[3].out = b;
    NEXT(4);
  }
  // Layout [handler, memory, index, r, out]: the slot for the index value is looked up at run
  // time; when memIndexSlot yields none, temp r is zeroed and published instead, so the reader
  // always gets a cell.
  HANDLER(mem) {
    double* cell = memIndexSlot(&ip[1].memory->mem, *ip[2].cell);
    if (!cell) {
      cell = ip[3].cell;
      *cell = 0;
    }
    *ip[4].out = cell;
    NEXT(5);
  }
  // Same layout as mem, but indexes the shared record, which may be absent; then too the zeroed
  // temp is published.
  HANDLER(gmem) {
    memoryRecord* shared = ip[1].memory->shared;
    double* cell = shared ? memIndexSlot(shared, *ip[2].cell) : nullptr;
    if (!cell) {
      cell = ip[3].cell;
      *cell = 0;
    }
    *ip[4].out = cell;
    NEXT(5);
  }
  // Natives: [handler, function, bound, constArg, a, b, c, r, out].
  HANDLER(memCell1) CELL_RESULT(reinterpret_cast<memCell1Fn>(ip[1].native)(ip[2].memory, ip[4].cell));
  HANDLER(memCell3)
  CELL_RESULT(reinterpret_cast<memCell3Fn>(ip[1].native)(ip[2].memory, ip[4].cell, ip[5].cell, ip[6].cell));
  HANDLER(transform)
  CELL_RESULT(reinterpret_cast<transformFn>(ip[1].native)(ip[2].memory, static_cast<int>(ip[3].number),
                                                          ip[4].cell, ip[5].cell));
  // Number results go straight into r at ip[7]; the handler still skips all nine words, so every
  // native keeps the same layout.
  HANDLER(fxNumber1) {
    *ip[7].cell = reinterpret_cast<fxNumber1Fn>(ip[1].native)(ip[2].owner, ip[4].cell);
    NEXT(9);
  }
  HANDLER(fxNumber2) {
    *ip[7].cell = reinterpret_cast<fxNumber2Fn>(ip[1].native)(ip[2].owner, ip[4].cell, ip[5].cell);
    NEXT(9);
  }
  HANDLER(fxNumber3) {
    *ip[7].cell = reinterpret_cast<fxNumber3Fn>(ip[1].native)(ip[2].owner, ip[4].cell, ip[5].cell, ip[6].cell);
    NEXT(9);
  }
  HANDLER(fxCell1) CELL_RESULT(reinterpret_cast<fxCell1Fn>(ip[1].native)(ip[2].owner, ip[4].cell));
  HANDLER(fxCell2) CELL_RESULT(reinterpret_cast<fxCell2Fn>(ip[1].native)(ip[2].owner, ip[4].cell, ip[5].cell));
  HANDLER(fxCell3)
  CELL_RESULT(reinterpret_cast<fxCell3Fn>(ip[1].native)(ip[2].owner, ip[4].cell, ip[5].cell, ip[6].cell));
  HANDLER(jump) JUMP(ip[1].jump);
  // Layout [handler, a, r, target]: a false left side settles r as 0 and jumps past the right
  // side; otherwise control falls into the right side, whose value andFinish turns into r.
  HANDLER(andTest) {
    if (!isTrue(*ip[1].cell)) {
      *ip[2].cell = 0;
      JUMP(ip[3].jump);
    }
    NEXT(4);
  }
  HANDLER(andFinish) {
    *ip[2].cell = andResult(*ip[1].cell);
    NEXT(3);
  }
  // The mirror of andTest: a true left side settles r as 1 and skips the right side.
  HANDLER(orTest) {
    if (isTrue(*ip[1].cell)) {
      *ip[2].cell = 1;
      JUMP(ip[3].jump);
    }
    NEXT(4);
  }
  HANDLER(orFinish) {
    *ip[2].cell = orResult(*ip[1].cell);
    NEXT(3);
  }
  // Layout [handler, count, out, target, counter]: the count is truncated by toInt32; below 1 the
  // body is skipped and the count cell itself is published as the value. Otherwise the number of
  // runs is capped at kMaxLoopRuns.
  HANDLER(loopInit) {
    double* count = ip[1].cell;
    const int32_t n = toInt32(*count);
    if (n < 1) {
      *ip[2].out = count;
      JUMP(ip[3].jump);
    }
    *ip[4].counter = n < kMaxLoopRuns ? n : kMaxLoopRuns;
    NEXT(5);
  }
  // A back-edge: the section ends here when it has been told to stop.
  HANDLER(loopNext) {
    // Example: count 3 sets the counter to 3; after each pass it drops to 2, 1, then 0, so the
    // body runs three times before control falls through.
    if (--*ip[1].counter > 0) {
      // A stop request returns from execute, ending the whole run and leaving every later
      // operation unrun.
      if (vmStopRequested()) return;
      JUMP(ip[2].jump);
    }
    NEXT(3);
  }
  HANDLER(whileInit) {
    *ip[1].counter = 0;
    NEXT(2);
  }
  // Layout [handler, body, counter, target, out]: the body's value is published on every pass, and
  // the loop repeats while it is true. After k passes the counter is k, so passes stop at
  // kMaxLoopRuns.
  HANDLER(whileNext) {
    double* body = ip[1].cell;
    *ip[4].out = body;
    if (isTrue(*body) && ++*ip[2].counter < kMaxLoopRuns) {
      if (vmStopRequested()) return;
      JUMP(ip[3].jump);
    }
    NEXT(5);
  }
  // Layout [handler, cell, out]: forwards whatever address the operand word holds at that moment,
  // so a cell received through one link can be passed on through another.
  HANDLER(link) {
    *ip[2].out = ip[1].cell;
    NEXT(3);
  }
#if !QV_THREADED
  }
#endif
#undef HANDLER
#undef NEXT
#undef JUMP
#undef BINARY
#undef UNARY
#undef STORE
#undef CELL_RESULT
#undef FUSED
}

// code must come from buildPortableCode; its words end with the end handler, so execute returns
// after one pass.
void runPortable(compiledCode* code) {
  execute(static_cast<portableCode*>(code)->words.data(), nullptr);
}

// Index of a form within its family; see the form lists above.
int binaryForm(int accIn, bool accOut) { return (accIn == 1 ? 2 : accIn == 2 ? 4 : 0) + (accOut ? 1 : 0); }
// Example: accIn set and accOut false give 2, the A_M form. binaryForm above maps accIn 1 (a from
// the accumulator) to the AM forms and accIn 2 (b) to the MA forms.
int unaryForm(int accIn, bool accOut) { return (accIn ? 2 : 0) + (accOut ? 1 : 0); }

// Translation of the operation list into words, with the fix-ups that wait
// until every word has its final place.
struct translator {
  const vmProgram& prog;
  portableCode& code;
  // Handler addresses from execute(), or null under switch dispatch, in which case handler()
  // writes opcode numbers.
  void* const* labels = nullptr;
  // Last cell, holding 0; cellOf gives it to any reference that is neither fixed, constant nor
  // temp.
  double* zeroCell = nullptr;
  std::vector<size_t> opStart;                      // first word of each op
  // Positions are word indices, not pointers, because words may reallocate while it grows;
  // finish() turns them into addresses once every word exists.
  std::vector<std::pair<size_t, int32_t>> targets;  // word, target op
  std::vector<std::pair<size_t, int32_t>> writers;  // word, link written
  // SIZE_MAX marks a link with no reader; cell() allows at most one reading word per link.
  std::vector<size_t> readers;                      // link -> word that reads it
  // tempReads in here is recounted by run() at each statement start, so it always describes the
  // statement being translated.
  programShape shape;
  bool optimize = true;

  translator(const vmProgram& p, portableCode& c) : prog(p), code(c) {}

  void handler(int op) {
    pWord w;
    if (labels)
      w.label = labels[op];
    else
      w.number = op;
    code.words.push_back(w);
  }
  // Temps are stored after the constants: with 5 constants, temp 2 is cells[7].
  double* cellOf(const cellRef& ref) {
    switch (ref.space) {
      case cellSpace::fixed: return ref.fixed;
      case cellSpace::constant: return &code.cells[ref.index];
      case cellSpace::temp: return &code.cells[prog.constants.size() + ref.index];
      default: return zeroCell;
    }
  }
  // A link operand is recorded as that link's reader, so finish() can aim the producer's out word
  // here; until the producer runs, the word holds cellOf's address.
  void cell(const cellRef& ref) {
    pWord w;
    if (ref.isLink()) {
      assert(readers[ref.index] == SIZE_MAX);
      readers[ref.index] = code.words.size();
    }
    w.cell = cellOf(ref);
    code.words.push_back(w);
  }
  // Reserves the word that a handler writes a cell address through; finish() aims it at the link's
  // reader or at sink.
  void out(int32_t link) {
    writers.emplace_back(code.words.size(), link);
    code.words.push_back(pWord{});
  }
  void target(int32_t op) {
    targets.emplace_back(code.words.size(), op);
    code.words.push_back(pWord{});
  }
  void counter(int32_t index) {
    pWord w;
    w.counter = &code.counters[index];
    code.words.push_back(w);
  }
  void word(pWord w) { code.words.push_back(w); }

  bool fusable(size_t i) const;
  int accumulatorReader(size_t last, size_t next, bool nextFused) const;
  void translateFused(const vmOp& inner, const vmOp& outer, bool accIn, bool accOut);
  size_t copyRun(size_t i) const;
  void translateCopies(size_t i, size_t count);
  void translate(const vmOp& op, int accIn, bool accOut);
  void translateValue(const vmOp& op, int accIn, bool accOut);
  void translateStore(const vmOp& op, bool accIn);
  void translateNative(const vmOp& op, const builtinRow& row);
  void run();
  void finish();
};

// Relies on binaryOp starting mul, div, add, sub, the same order that the binaries table in
// translateValue and the fused family arithmetic use.
bool isArithmetic(const vmOp& op) {
  return op.code == vmOpCode::binary && static_cast<int>(op.bin) <= static_cast<int>(binaryOp::sub);
}

// Whether ops i and i + 1 can run as one fused handler: op i is arithmetic
// on two cells, and its value is read only by op i + 1, arithmetic too, as
// its second operand.
bool translator::fusable(size_t i) const {
  if (!optimize) return false;
  // A statement start or a jump target at i + 1 must begin a handler of its own, or a jump there
  // would land inside the fused one.
  if (i + 1 >= prog.ops.size() || shape.isStatementStart[i + 1] || shape.isTarget[i + 1]) return false;
  const vmOp& inner = prog.ops[i];
  const vmOp& outer = prog.ops[i + 1];
  // A read count of 1 together with outer.b matching means nothing else, outer.a included, needs
  // the inner result.
  return isArithmetic(inner) && isArithmetic(outer) && inner.r.space == cellSpace::temp &&
         shape.tempReads[inner.r.index] == 1 && outer.b == inner.r;
}

// Whether the unit ending at op `last` can hand its new value to the unit
// starting at op `next` in the accumulator: the temp is read exactly once,
// by that unit, which no jump reaches from elsewhere. Returns the operand
// (1 a, 2 b) of the reading op, or 0.
int translator::accumulatorReader(size_t last, size_t next, bool nextFused) const {
  if (!optimize) return 0;
  const vmOp& op = prog.ops[last];
  if (!producesValue(op) || op.r.space != cellSpace::temp) return 0;
  // Past a statement start or at a jump target, the accumulator could hold a value from elsewhere,
  // so the value must go through its cell.
  if (next >= prog.ops.size() || shape.isStatementStart[next] || shape.isTarget[next] || shape.tempReads[op.r.index] != 1) return 0;
  // In a fused pair only the outer op's a operand has an accumulator form.
  if (nextFused) return prog.ops[next + 1].a == op.r ? 1 : 0;
  const vmOp& reader = prog.ops[next];
  const int which = reader.a == op.r ? 1 : reader.b == op.r ? 2 : 0;
  if (producesValue(reader)) return which;
  // A store's a is the cell it updates, so only b may come from the accumulator; jumpIfFalse reads
  // only a.
  if (reader.code == vmOpCode::store && which == 2) return 2;
  if (reader.code == vmOpCode::jumpIfFalse && which == 1) return 1;
  return 0;
}

void translator::translateFused(const vmOp& inner, const vmOp& outer, bool accIn, bool accOut) {
  // Example: outer add (2) around inner mul (0) gives (2*4 + 0)*4 = 32 past mulMul_M_M, the first
  // form of addMul, the ninth fused family.
  const int family = p_mulMul_M_M + (static_cast<int>(outer.bin) * 4 + static_cast<int>(inner.bin)) * 4;
  handler(family + unaryForm(accIn, accOut));
  if (!accIn) cell(outer.a);
  cell(inner.a);
  cell(inner.b);
  if (!accOut) cell(outer.r);
}

// Length of the run of plain assignments from op i that can share one
// handler: values unread, both cells fixed at compile time, no jump into
// the middle.
size_t translator::copyRun(size_t i) const {
  if (!optimize) return 0;
  size_t n = 0;
  while (n < 4 && i + n < prog.ops.size()) {
    const vmOp& op = prog.ops[i + n];
    // A value with a reader (out >= 0) needs set's out word, and link operands are left to single
    // handlers.
    if (op.code != vmOpCode::set || op.out >= 0 || op.a.isLink() || op.b.isLink()) break;
    // Only the first op of a run may be a jump target, since the run has a single start word.
    if (n > 0 && shape.isTarget[i + n]) break;
    n++;
  }
  return n;
}

void translator::translateCopies(size_t i, size_t count) {
  handler(p_copy1 + static_cast<int>(count) - 1);
  for (size_t k = 0; k < count; k++) {
    // Every op in the run maps to the run's first word, so opStart stays defined for all of them.
    opStart[i + k] = opStart[i];
    cell(prog.ops[i + k].a);
    cell(prog.ops[i + k].b);
  }
}

void translator::translateValue(const vmOp& op, int accIn, bool accOut) {
  static constexpr int binaries[] = {p_mul_MM_M,    p_div_MM_M,  p_add_MM_M,
                                     p_sub_MM_M,    p_bitAnd_MM_M, p_bitOr_MM_M};
  // Only value1 and value2 ops dereference row, so those need op.row >= 0.
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  const bool unary = op.code == vmOpCode::negate || op.code == vmOpCode::value1;
  int family = -1;
  pWord fn{};
  if (op.code == vmOpCode::binary) {
    family = binaries[static_cast<int>(op.bin)];
  } else if (op.code == vmOpCode::negate) {
    family = p_neg_M_M;
  } else if (unary) {
    static const std::pair<double (*)(double), int> dedicated[] = {
        {rowNot, p_notOp_M_M}, {rowSqr, p_sqr_M_M}, {rowAbs, p_absOp_M_M}, {rowSign, p_sign_M_M}};
    // A dedicated handler saves an indirect call; any other function goes through call1, with its
    // pointer in the word right after the handler.
    for (const auto& [f, p] : dedicated)
      if (row->value1 == f) family = p;
    if (family < 0) {
      family = p_call1_M_M;
      fn.f1 = row->value1;
    }
  } else {
    static const std::pair<double (*)(double, double), int> dedicated[] = {
        {rowEqual, p_equal_MM_M}, {rowNotEqual, p_notEqual_MM_M}, {rowBelow, p_below_MM_M},
        {rowAbove, p_above_MM_M}, {rowBelowEq, p_belowEq_MM_M},   {rowAboveEq, p_aboveEq_MM_M},
        {rowMod, p_mod_MM_M},     {rowMin, p_minOp_MM_M},         {rowMax, p_maxOp_MM_M}};
    for (const auto& [f, p] : dedicated)
      if (row->value2 == f) family = p;
    if (family < 0) {
      family = p_call2_MM_M;
      fn.f2 = row->value2;
    }
  }
  // The words follow in the handler's layout: function if any, then a and b unless taken from the
  // accumulator, then r unless the result stays there.
  handler(family + (unary ? unaryForm(accIn, accOut) : binaryForm(accIn, accOut)));
  if (family == p_call1_M_M || family == p_call2_MM_M) word(fn);
  if (accIn != 1) cell(op.a);
  if (!unary && accIn != 2) cell(op.b);
  if (!accOut) cell(op.r);
}

void translator::translateStore(const vmOp& op, bool accIn) {
  static const std::pair<double (*)(double, double), int> dedicated[] = {
      {opMul, p_storeMul_M}, {opDiv, p_storeDiv_M},   {opAdd, p_storeAdd_M},
      {opSub, p_storeSub_M}, {opBitOr, p_storeOr_M}, {opBitAnd, p_storeAnd_M}};
  const builtinRow* row = vmRowAt(op.row);
  int family = -1;
  for (const auto& [fn, p] : dedicated)
    if (row->value2 == fn) family = p;
  // In each store family _A follows _M, so adding 1 picks the form that takes b from the
  // accumulator.
  handler((family >= 0 ? family : p_storeCall_M) + (accIn ? 1 : 0));
  if (family < 0) {
    pWord f;
    f.f2 = row->value2;
    word(f);
  }
  cell(op.a);
  if (!accIn) cell(op.b);
  out(op.out);
}

void translator::translateNative(const vmOp& op, const builtinRow& row) {
  // Every native gets nine words to match its handler: handler, function, bound object, constArg,
  // three operand slots, r and out. fx kinds bind the program's owner, the others its memory.
  const bool fx = row.kind == rowKind::fxNumber || row.kind == rowKind::fxCell;
  int p = p_memCell1;
  switch (row.kind) {
    case rowKind::memCell: p = row.nativeCells == 1 ? p_memCell1 : p_memCell3; break;
    case rowKind::transform: p = p_transform; break;
    case rowKind::fxNumber: p = p_fxNumber1 + row.nativeCells - 1; break;
    default: p = p_fxCell1 + row.nativeCells - 1; break;
  }
  handler(p);
  pWord w;
  w.native = row.native;
  word(w);
  if (fx)
    w.owner = prog.owner;
  else
    w.memory = prog.memory;
  word(w);
  w.number = row.constArg;
  word(w);
  const cellRef* operands[3] = {&op.a, &op.b, &op.c};
  for (int i = 0; i < 3; i++) {
    if (i < row.paramCount) {
      cell(*operands[i]);
    } else {
      w.cell = nullptr;  // get_bypass, get_slider: no second cell
      word(w);
    }
  }
  cell(op.r);
  out(op.out);
}

void translator::translate(const vmOp& op, int accIn, bool accOut) {
  switch (op.code) {
    case vmOpCode::binary:
    case vmOpCode::negate:
    case vmOpCode::value1:
    case vmOpCode::value2: translateValue(op, accIn, accOut); break;
    // accumulatorReader offers a store only its b, so accIn is 0 or 2 here, and 2 selects the _A
    // form.
    case vmOpCode::store: translateStore(op, accIn == 2); break;
    case vmOpCode::set:
      handler(p_set);
      cell(op.a);
      cell(op.b);
      out(op.out);
      break;
    case vmOpCode::memIndex:
    case vmOpCode::gmemIndex: {
      handler(op.code == vmOpCode::memIndex ? p_mem : p_gmem);
      pWord w;
      w.memory = prog.memory;
      word(w);
      cell(op.a);
      cell(op.r);
      out(op.out);
      break;
    }
    case vmOpCode::native: translateNative(op, *vmRowAt(op.row)); break;
    case vmOpCode::jumpIfFalse:
      handler(accIn ? p_jumpIfFalse_A : p_jumpIfFalse_M);
      if (!accIn) cell(op.a);
      target(op.target);
      break;
    case vmOpCode::jump:
      handler(p_jump);
      target(op.target);
      break;
    case vmOpCode::andTest:
    case vmOpCode::orTest:
      handler(op.code == vmOpCode::andTest ? p_andTest : p_orTest);
      cell(op.a);
      cell(op.r);
      target(op.target);
      break;
    case vmOpCode::andFinish:
    case vmOpCode::orFinish:
      handler(op.code == vmOpCode::andFinish ? p_andFinish : p_orFinish);
      cell(op.a);
      cell(op.r);
      break;
    case vmOpCode::loopInit:
      handler(p_loopInit);
      cell(op.a);
      out(op.out);
      target(op.target);
      counter(op.counter);
      break;
    case vmOpCode::loopNext:
      handler(p_loopNext);
      counter(op.counter);
      target(op.target);
      break;
    case vmOpCode::whileInit:
      handler(p_whileInit);
      counter(op.counter);
      break;
    case vmOpCode::whileNext:
      handler(p_whileNext);
      cell(op.a);
      counter(op.counter);
      target(op.target);
      out(op.out);
      break;
    case vmOpCode::link:
      handler(p_link);
      cell(op.a);
      out(op.out);
      break;
  }
}

void translator::run() {
  analyseProgram(prog, shape);
  const size_t n = prog.ops.size();
  opStart.assign(n + 1, 0);
  int accIn = 0;
  size_t i = 0;
  // Temp reads are counted one statement at a time, so the first statement is counted before
  // asking whether ops 0 and 1 fuse.
  bool fused = n > 0 && (countTempReads(prog, shape, 0), fusable(0));
  while (i < n) {
    opStart[i] = code.words.size();
    // The copy handlers have no accumulator form, so a value pending in the accumulator rules out
    // a copy run at i.
    const size_t copies = accIn ? 0 : copyRun(i);
    if (copies > 0) {
      translateCopies(i, copies);
      i += copies;
      if (i < n && shape.isStatementStart[i]) countTempReads(prog, shape, i);
      fused = i < n && fusable(i);
      continue;
    }
    const size_t width = fused ? 2 : 1;
    const size_t last = i + width - 1, next = i + width;
    // The next statement is counted before fusable(next) inspects it; accumulatorReader stops at
    // the statement start before it reads any counts.
    if (next < n && shape.isStatementStart[next]) countTempReads(prog, shape, next);
    const bool nextFused = next < n && fusable(next);
    const int reader = accumulatorReader(last, next, nextFused);
    if (fused) {
      // Both ops of a fused pair map to the same word, so a lookup of either lands on the fused
      // handler.
      opStart[i + 1] = opStart[i];
      translateFused(prog.ops[i], prog.ops[i + 1], accIn != 0, reader != 0);
    } else {
      translate(prog.ops[i], accIn, reader != 0);
    }
    // The operand chosen for the accumulator becomes the next unit's accIn.
    accIn = reader;
    fused = nextFused;
    i = next;
  }
  finish();
}

void translator::finish() {
  // Op count maps to the end handler, so a jump past the last op ends the run.
  opStart[prog.ops.size()] = code.words.size();
  handler(p_end);
  // No words are added after this point, so addresses into words are final.
  for (auto [at, op] : targets) code.words[at].jump = &code.words[opStart[op]];
  for (auto [at, link] : writers) {
    const size_t reader = link >= 0 ? readers[link] : SIZE_MAX;
    // Writers with link -1 or with no reader write into sink, which no handler reads.
    code.words[at].out = reader != SIZE_MAX ? &code.words[reader].cell : &code.sink;
  }
}

}  // namespace

// Returns the new code as an owning raw pointer, or nullptr when an allocation throws bad_alloc;
// on that path the unique_ptr frees the partial work.
compiledCode* buildPortableCode(const vmProgram& program, bool optimize) {
  try {
    auto code = std::make_unique<portableCode>();
    // One cell past constants and temps is the zero cell; make_unique value-initialises the array,
    // so temps and that cell start at 0.
    const size_t cellCount = program.constants.size() + static_cast<size_t>(program.tempCount) + 1;
    code->cells = std::make_unique<double[]>(cellCount);
    for (size_t i = 0; i < program.constants.size(); i++) code->cells[i] = program.constants[i];
    code->counters = std::make_unique<int64_t[]>(static_cast<size_t>(program.counterCount) + 1);
    translator t(program, *code);
    t.optimize = optimize;
    // The labels must be known before translation writes its first handler word.
    execute(nullptr, &t.labels);
    t.zeroCell = &code->cells[cellCount - 1];
    t.readers.assign(static_cast<size_t>(program.linkCount), SIZE_MAX);
    // A capacity guess of five words per op; words may still grow past it, which is why positions
    // stay indices until finish().
    code->words.reserve(program.ops.size() * 5 + 1);
    t.run();
    code->run = runPortable;
    return code.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
