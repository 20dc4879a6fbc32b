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
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "vm/codegen.h"
#include "vm/compiledCode.h"
#include "vm/functionTable.h"
#include "vm/memory.h"
#include "vm/rowSemantics.h"

#if defined(__GNUC__)
// Labels-as-values is a GCC extension that other compilers defining __GNUC__ also accept. With it,
// each handler word holds the address of a label inside execute, and dispatch is a computed goto.
#define QV_THREADED 1  // labels as values; elsewhere a switch does the job
#else
// Without it, each handler word holds the pOp number, and execute dispatches through a switch on
// that number.
#define QV_THREADED 0
#endif

namespace {

// One word of code. Nothing in the word records which member is live. The handler at the start of
// an operation reads each following word through the member that its position calls for.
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

// The one list gives both the enum values and the label table, in the same order. So labels[op] is
// the handler for op, and in switch mode the case numbers match what handler() stores. The
// fxNumber1..3 and fxCell1..3 entries must stay consecutive, because translateNative reaches them
// by adding to the first of each group.
#define PORTABLE_OPS(X)                                                                  \
  X(end) X(mul) X(div) X(add) X(sub) X(bitAnd) X(bitOr) X(neg) X(call1) X(call2)        \
  X(notOp) X(sqr) X(absOp) X(sign) X(equal) X(notEqual) X(below) X(above) X(belowEq)    \
  X(aboveEq) X(mod) X(minOp) X(maxOp) X(storeMul) X(storeDiv) X(storeAdd) X(storeSub)   \
  X(storeOr) X(storeAnd) X(storeCall) X(set) X(mem) X(gmem) X(memCell1) X(memCell3)    \
  X(transform) X(fxNumber1) X(fxNumber2) X(fxNumber3) X(fxCell1) X(fxCell2) X(fxCell3) \
  X(jumpIfFalse) X(jump) X(andTest) X(andFinish) X(orTest) X(orFinish) X(loopInit)     \
  X(loopNext) X(whileInit) X(whileNext) X(link)

#define QV_ENUM(name) p_##name,
enum pOp : int { PORTABLE_OPS(QV_ENUM) pOpCount };
#undef QV_ENUM

// Owns everything the words point into. Cell, counter and jump pointers stay valid only while this
// object and its vectors are unchanged.
struct portableCode : compiledCode {
  std::vector<pWord> words;
  std::unique_ptr<double[]> cells;      // constants, then temps, then a zero cell
  std::unique_ptr<int64_t[]> counters;  // loop and while counters
  // Link writers whose link has no reader get pointed at this field instead, so their store goes
  // into a word nobody reads.
  double* sink = nullptr;               // where unread links go
};

// Runs threaded code from ip. Called once with ip nullptr to hand out the
// handler addresses, which exist only inside this function.
void execute(pWord* ip, void* const** table) {
#if QV_THREADED
// The static table exists whether or not ip is null. The translator copies label addresses from
// it, and each such address is valid only for a jump inside this function.
#define QV_LABEL(name) &&op_##name,
  static void* const labels[] = {PORTABLE_OPS(QV_LABEL)};
#undef QV_LABEL
  if (!ip) {
    *table = labels;
    return;
  }
#define HANDLER(name) op_##name:
// n is the word count of the operation just run, handler word included, so ip lands on the next
// handler word.
#define NEXT(n)          \
  do {                   \
    ip += (n);           \
    goto* ip->label;     \
  } while (0)
#define JUMP(to)         \
  do {                   \
    ip = (to);           \
    goto* ip->label;     \
  } while (0)
  // Enters the handler at ip. From here control only leaves through the end handler's return.
  goto* ip->label;
#else
  if (!ip) {
    *table = nullptr;
    return;
  }
#define HANDLER(name) case p_##name:
#define NEXT(n)          \
  do {                   \
    ip += (n);           \
    goto dispatch;       \
  } while (0)
#define JUMP(to)         \
  do {                   \
    ip = (to);           \
    goto dispatch;       \
  } while (0)
dispatch:
  switch (ip->number) {
#endif

// Layout [handler, a, b, r]: both operands are read before r is written, so r may be the same cell
// as a or b.
#define BINARY(name, expr)                       \
  HANDLER(name) {                                \
    const double a = *ip[1].cell, b = *ip[2].cell; \
    *ip[3].cell = (expr);                        \
    NEXT(4);                                     \
  }
#define UNARY(name, expr)     \
  HANDLER(name) {             \
    const double a = *ip[1].cell; \
    *ip[2].cell = (expr);     \
    NEXT(3);                  \
  }
// Layout [handler, target, b, out]. The target cell is updated in place, then its address goes
// through the out word to whichever operation reads that link. For example, with a=2 and b=3,
// storeAdd leaves 5 in the target cell and hands that cell on.
#define STORE(name, expr)        \
  HANDLER(name) {                \
    double* cell = ip[1].cell;   \
    const double a = *cell, b = *ip[2].cell; \
    *cell = (expr);              \
    *ip[3].out = cell;           \
    NEXT(4);                     \
  }
// A native that yields a cell, or none: then a new temp cell holding 0.
#define CELL_RESULT(expr)        \
  do {                           \
    double* cell = (expr);       \
    if (!cell) {                 \
      cell = ip[7].cell;         \
      *cell = 0;                 \
    }                            \
    *ip[8].out = cell;           \
    NEXT(9);                     \
  } while (0)

  // The end word comes after the last operation, so falling off the code, or jumping to the
  // operation count, returns from execute.
  HANDLER(end) return;
  BINARY(mul, a * b)
  BINARY(div, a / b)
  BINARY(add, a + b)
  BINARY(sub, a - b)
  BINARY(bitAnd, opBitAnd(a, b))
  BINARY(bitOr, opBitOr(a, b))
  UNARY(neg, -a)
  HANDLER(call1) {
    *ip[3].cell = ip[1].f1(*ip[2].cell);
    // call1 is [handler, function, a, r]: four words, one more than a dedicated unary handler.
    NEXT(4);
  }
  HANDLER(call2) {
    *ip[4].cell = ip[1].f2(*ip[2].cell, *ip[3].cell);
    NEXT(5);
  }
  UNARY(notOp, rowNot(a))
  UNARY(sqr, rowSqr(a))
  UNARY(absOp, rowAbs(a))
  UNARY(sign, rowSign(a))
  BINARY(equal, rowEqual(a, b))
  BINARY(notEqual, rowNotEqual(a, b))
  BINARY(below, rowBelow(a, b))
  BINARY(above, rowAbove(a, b))
  BINARY(belowEq, rowBelowEq(a, b))
  BINARY(aboveEq, rowAboveEq(a, b))
  BINARY(mod, rowMod(a, b))
  BINARY(minOp, rowMin(a, b))
  BINARY(maxOp, rowMax(a, b))
  STORE(storeMul, a * b)
  STORE(storeDiv, a / b)
  STORE(storeAdd, a + b)
  STORE(storeSub, a - b)
  STORE(storeOr, opBitOr(a, b))
  STORE(storeAnd, opBitAnd(a, b))
  HANDLER(storeCall) {
    // storeCall carries the function pointer at ip[1], so every cell operand sits one word later
    // than in STORE.
    double* cell = ip[2].cell;
    *cell = ip[1].f2(*cell, *ip[3].cell);
    *ip[4].out = cell;
    NEXT(5);
  }
  HANDLER(set) {
    // The value of b is copied into a, but the cell handed to the link is b, not a.
    double* b = ip[2].cell;
    *ip[1].cell = *b;
    *ip[3].out = b;
    NEXT(4);
  }
  HANDLER(mem) {
    // If memIndexSlot gives no slot, the result is the op's own temp cell, zeroed. The out word
    // then points at that cell, so a reader still gets a usable cell holding 0.
    double* cell = memIndexSlot(&ip[1].memory->mem, *ip[2].cell);
    if (!cell) {
      cell = ip[3].cell;
      *cell = 0;
    }
    *ip[4].out = cell;
    NEXT(5);
  }
  HANDLER(gmem) {
    memoryRecord* shared = ip[1].memory->shared;
    // With no shared record, the index is not looked up at all and the zeroed fallback cell is
    // used.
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
  // Number-returning natives write their result into the r cell and skip all nine words. Unlike
  // CELL_RESULT, they do not write through the out word.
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
  HANDLER(jumpIfFalse) {
    // Falsy means control jumps to the target; truthy means it falls through to the next
    // operation.
    if (!isTrue(*ip[1].cell)) JUMP(ip[2].jump);
    NEXT(3);
  }
  HANDLER(jump) JUMP(ip[1].jump);
  // Short circuit: a falsy left side stores 0 in r and jumps past the right side. Otherwise the
  // right side runs and andFinish sets r from it.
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
  // A truthy left side stores 1 in r and jumps. Otherwise orFinish sets r from the right side.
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
  // A count below 1 skips the body: the count cell is handed to the link and control jumps to the
  // target. Otherwise the counter is capped at kMaxLoopRuns.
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
  HANDLER(loopNext) {
    // Runs after the body. With a count of 5, the decrements give 4, 3, 2, 1 with a jump back
    // after each, then 0 falls through, so the body runs 5 times.
    if (--*ip[1].counter > 0) JUMP(ip[2].jump);
    NEXT(3);
  }
  HANDLER(whileInit) {
    *ip[1].counter = 0;
    NEXT(2);
  }
  // The counter starts at 0 from whileInit. It is pre-incremented after each truthy body, so the
  // body runs at most kMaxLoopRuns times. The body's cell is handed to the link before the test,
  // so the link is set whichever way the loop ends.
  HANDLER(whileNext) {
    double* body = ip[1].cell;
    *ip[4].out = body;
    if (isTrue(*body) && ++*ip[2].counter < kMaxLoopRuns) JUMP(ip[3].jump);
    NEXT(5);
  }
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
}

void runPortable(compiledCode* code) {
  // A null table is fine here, because it is only written when ip is null.
  execute(static_cast<portableCode*>(code)->words.data(), nullptr);
}

// Translation of the operation list into words, with the fix-ups that wait
// until every word has its final place.
struct translator {
  // Each element holds an index into code.words, not a pointer. Pointers into the vector are only
  // taken in finish, after the last push, so the vector may grow and move during translation.
  const vmProgram& prog;
  portableCode& code;
  void* const* labels = nullptr;
  double* zeroCell = nullptr;
  std::vector<size_t> opStart;                      // first word of each op
  std::vector<std::pair<size_t, int32_t>> targets;  // word, target op
  std::vector<std::pair<size_t, int32_t>> writers;  // word, link written
  // Sized to the link count and filled with SIZE_MAX, meaning no reader. Each link may have at
  // most one reader word.
  std::vector<size_t> readers;                      // link -> word that reads it

  translator(const vmProgram& p, portableCode& c) : prog(p), code(c) {}

  void handler(pOp op) {
    // In threaded mode labels is set and the word gets a label address. In switch mode execute
    // left labels null, so the word gets the op number.
    pWord w;
    if (labels)
      w.label = labels[op];
    else
      w.number = op;
    code.words.push_back(w);
  }
  // Fixed cells are outside memory used as is. Temps follow the constants in cells. Any other
  // space, link included, gets the shared zero cell until a writer overwrites the word.
  double* cellOf(const cellRef& ref) {
    switch (ref.space) {
      case cellSpace::fixed: return ref.fixed;
      case cellSpace::constant: return &code.cells[ref.index];
      case cellSpace::temp: return &code.cells[prog.constants.size() + ref.index];
      default: return zeroCell;
    }
  }
  void cell(const cellRef& ref) {
    pWord w;
    if (ref.isLink()) {
      assert(readers[ref.index] == SIZE_MAX);
      // Records the word so that finish can point the link's writer at it. At run time the
      // producer then replaces this word's cell pointer.
      readers[ref.index] = code.words.size();
    }
    w.cell = cellOf(ref);
    code.words.push_back(w);
  }
  void out(int32_t link) {
    // A placeholder word. finish fills it with the address of the reader's word, or with
    // &code.sink.
    writers.emplace_back(code.words.size(), link);
    code.words.push_back(pWord{});
  }
  void target(int32_t op) {
    // Stores the target as an op index. finish turns it into the address of that op's first word.
    targets.emplace_back(code.words.size(), op);
    code.words.push_back(pWord{});
  }
  void counter(int32_t index) {
    pWord w;
    // Counters are addressed directly, so code.counters must already be allocated before
    // translation.
    w.counter = &code.counters[index];
    code.words.push_back(w);
  }
  void word(pWord w) { code.words.push_back(w); }

  void translate(const vmOp& op);
  void translateValue(const vmOp& op, const builtinRow& row);
  void translateStore(const vmOp& op, const builtinRow& row);
  void translateNative(const vmOp& op, const builtinRow& row);
  void finish();
};

void translator::translateValue(const vmOp& op, const builtinRow& row) {
  if (op.code == vmOpCode::value1) {
    // Function pointers are compared with the row's function. A match gets a handler that calls
    // the function by name and needs no function word.
    static const std::pair<double (*)(double), pOp> dedicated[] = {
        {rowNot, p_notOp}, {rowSqr, p_sqr}, {rowAbs, p_absOp}, {rowSign, p_sign}};
    for (const auto& [fn, p] : dedicated)
      if (row.value1 == fn) {
        handler(p);
        cell(op.a);
        cell(op.r);
        return;
      }
    handler(p_call1);
    pWord f;
    f.f1 = row.value1;
    word(f);
    cell(op.a);
    cell(op.r);
    return;
  }
  // Compared against row.value2 in the same way as the one-argument table above.
  static const std::pair<double (*)(double, double), pOp> dedicated[] = {
      {rowEqual, p_equal}, {rowNotEqual, p_notEqual}, {rowBelow, p_below},
      {rowAbove, p_above}, {rowBelowEq, p_belowEq},   {rowAboveEq, p_aboveEq},
      {rowMod, p_mod},     {rowMin, p_minOp},         {rowMax, p_maxOp}};
  for (const auto& [fn, p] : dedicated)
    if (row.value2 == fn) {
      handler(p);
      cell(op.a);
      cell(op.b);
      cell(op.r);
      return;
    }
  handler(p_call2);
  pWord f;
  f.f2 = row.value2;
  word(f);
  cell(op.a);
  cell(op.b);
  cell(op.r);
}

void translator::translateStore(const vmOp& op, const builtinRow& row) {
  // Only these six functions get a dedicated store handler. Any other two-argument function goes
  // through storeCall with its pointer in the code.
  static const std::pair<double (*)(double, double), pOp> dedicated[] = {
      {opMul, p_storeMul}, {opDiv, p_storeDiv},   {opAdd, p_storeAdd},
      {opSub, p_storeSub}, {opBitOr, p_storeOr}, {opBitAnd, p_storeAnd}};
  for (const auto& [fn, p] : dedicated)
    if (row.value2 == fn) {
      handler(p);
      cell(op.a);
      cell(op.b);
      out(op.out);
      return;
    }
  handler(p_storeCall);
  pWord f;
  f.f2 = row.value2;
  word(f);
  cell(op.a);
  cell(op.b);
  out(op.out);
}

void translator::translateNative(const vmOp& op, const builtinRow& row) {
  // Effect natives get the program's owner in the bound word. All other kinds get the program's
  // memory.
  const bool fx = row.kind == rowKind::fxNumber || row.kind == rowKind::fxCell;
  pOp p = p_memCell1;
  switch (row.kind) {
    case rowKind::memCell: p = row.nativeCells == 1 ? p_memCell1 : p_memCell3; break;
    case rowKind::transform: p = p_transform; break;
    // Each native kind is reached by an offset from its first member, for example nativeCells 2
    // gives p_fxNumber1 + 1, which is p_fxNumber2.
    case rowKind::fxNumber: p = static_cast<pOp>(p_fxNumber1 + row.nativeCells - 1); break;
    default: p = static_cast<pOp>(p_fxCell1 + row.nativeCells - 1); break;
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
  // Always emits three operand words, so every native op is nine words, matching NEXT(9) and the
  // fixed r and out positions.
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

void translator::translate(const vmOp& op) {
  static constexpr pOp binaries[] = {p_mul, p_div, p_add, p_sub, p_bitAnd, p_bitOr};
  // A row is looked up only when op.row is not negative. The value, store and native cases
  // dereference it without a check, so those ops need a row.
  const builtinRow* row = op.row >= 0 ? vmRowAt(op.row) : nullptr;
  switch (op.code) {
    case vmOpCode::binary:
      // Indexes by op.bin's integer value, so that value must be 0..5 in the order mul, div, add,
      // sub, bitAnd, bitOr.
      handler(binaries[static_cast<int>(op.bin)]);
      cell(op.a);
      cell(op.b);
      cell(op.r);
      break;
    case vmOpCode::negate:
      handler(p_neg);
      cell(op.a);
      cell(op.r);
      break;
    case vmOpCode::value1:
    case vmOpCode::value2: translateValue(op, *row); break;
    case vmOpCode::store: translateStore(op, *row); break;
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
    case vmOpCode::native: translateNative(op, *row); break;
    case vmOpCode::jumpIfFalse:
      handler(p_jumpIfFalse);
      cell(op.a);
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

void translator::finish() {
  // An entry for the end word, so a target equal to the op count jumps to end.
  opStart.push_back(code.words.size());
  handler(p_end);
  for (auto [at, op] : targets) code.words[at].jump = &code.words[opStart[op]];
  for (auto [at, link] : writers) {
    // A negative link, or one no word reads, is sent to the sink. Otherwise the out word holds the
    // address of the reader's cell word.
    const size_t reader = link >= 0 ? readers[link] : SIZE_MAX;
    code.words[at].out = reader != SIZE_MAX ? &code.words[reader].cell : &code.sink;
  }
}

}  // namespace

// Returns a new portableCode owned by the caller, or nullptr if any allocation fails. In that case
// the unique_ptr frees whatever was built.
compiledCode* buildPortableCode(const vmProgram& program) {
  try {
    auto code = std::make_unique<portableCode>();
    // Constants, then temps, then one zero cell. For example, 3 constants and 4 temps give 8
    // cells: indices 0..2 are constants, 3..6 are temps, and 7 is the zero cell.
    const size_t cellCount = program.constants.size() + static_cast<size_t>(program.tempCount) + 1;
    code->cells = std::make_unique<double[]>(cellCount);
    for (size_t i = 0; i < program.constants.size(); i++) code->cells[i] = program.constants[i];
    code->counters = std::make_unique<int64_t[]>(static_cast<size_t>(program.counterCount) + 1);
    translator t(program, *code);
    // Must run before any handler word is emitted, so that the translator knows whether to store
    // labels or op numbers.
    execute(nullptr, &t.labels);
    t.zeroCell = &code->cells[cellCount - 1];
    t.readers.assign(static_cast<size_t>(program.linkCount), SIZE_MAX);
    // Only a capacity hint. Code longer than this just makes the vector grow, which is fine
    // because no pointer into it exists yet.
    code->words.reserve(program.ops.size() * 5 + 1);
    for (const vmOp& op : program.ops) {
      // Recorded before translating, so opStart[i] is the first word of op i for jump targets.
      t.opStart.push_back(code->words.size());
      t.translate(op);
    }
    t.finish();
    code->run = runPortable;
    return code.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
