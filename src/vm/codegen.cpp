// Lowering of parsed statements to the operation list of vm/codegen.h.
//
// Temporaries are numbered statically: each operation that makes a new value
// takes the next temp cell of its statement, and numbering starts again with
// every statement. Code inside a loop body therefore reuses the same cells on
// every run, and a value made before the loop, or by its last run, stays
// valid until the statement ends: `loop(3, a*2) + (b*c)` works.
//
// A result that the rest of the statement never looks at is "unwanted": pure
// computations producing it are dropped (their operands still run), and an
// assignment whose value is dropped lets the computation write straight into
// the assigned cell. Nothing observable changes, since no code can reach a
// temp cell that no operation yields.
#include "vm/codegen.h"

#include <cassert>

#include "vm/builtinSemantics.h"
#include "vm/functionTable.h"
#include "vm/sharedRegisters.h"
#include "vm/vmContext.h"

namespace {

struct generator {
  vmProgram& prog;
  const irStatement& st;
  vmContext* vm;
  int32_t tempCursor = 0;
  // Links of this statement, from `linkBase` on: the link each was merged
  // into, or itself. Earlier statements' links are never named again.
  int32_t linkBase = 0;
  std::vector<int32_t>& alias;

  generator(vmProgram& p, const irStatement& s, vmContext* v) : prog(p), st(s), vm(v), alias(aliasStorage()) {
    alias.clear();
  }

  // The alias list is kept per thread from one statement to the next: a
  // fresh one cost an allocation for most statements of a section.
  static std::vector<int32_t>& aliasStorage() {
    thread_local std::vector<int32_t> kept;
    return kept;
  }

  int32_t newTemp() {
    const int32_t t = tempCursor++;
    if (tempCursor > prog.tempCount) prog.tempCount = tempCursor;
    return t;
  }
  cellRef tempRef() { return {cellSpace::temp, newTemp(), nullptr}; }
  int32_t newLink() {
    alias.push_back(prog.linkCount);
    return prog.linkCount++;
  }
  int32_t emit(const vmOp& op) {
    prog.ops.push_back(op);
    return static_cast<int32_t>(prog.ops.size()) - 1;
  }
  int32_t here() const { return static_cast<int32_t>(prog.ops.size()); }

  // Makes `link` carry the cell that `ref` yields, on the current path.
  void bindLink(cellRef ref, int32_t link) {
    if (ref.isLink()) {
      alias[ref.index - linkBase] = link;  // its writers write `link` directly
      return;
    }
    vmOp op;
    op.code = vmOpCode::link;
    op.a = ref;
    op.out = link;
    emit(op);
  }

  cellRef gen(int n, bool want);
  // An operand: leaves, most operands, without the trip through gen.
  [[gnu::always_inline]] cellRef operand(int n, bool want) {
    const irNode& node = st.nodes[n];
    return node.isLeaf() ? genLeaf(node) : gen(n, want);
  }
  [[gnu::always_inline]] cellRef genLeaf(const irNode& node);
  [[gnu::always_inline]] cellRef genPure(vmOpCode code, binaryOp bin, int32_t row, const irNode& node, bool want,
                                         bool sideEffects);
  cellRef genCall(const irNode& node, bool want);
  cellRef genDeferred(const irNode& node, bool want);
  cellRef genSet(const irNode& node, bool want);
  int32_t resolve(int32_t link) {
    while (alias[link - linkBase] != link) link = alias[link - linkBase];
    return link;
  }
  void resolveLinks(size_t firstOp);
};

inline cellRef generator::genLeaf(const irNode& node) {
  switch (node.op) {
    case irOp::constant:
      // Every literal gets a cell of its own, which code may later change.
      prog.constants.push_back(node.value);
      return {cellSpace::constant, static_cast<int32_t>(prog.constants.size()) - 1, nullptr};
    case irOp::variable:
      return {cellSpace::fixed, node.index, vm->vars.cell(node.index)};
    case irOp::reg:
      return {cellSpace::fixed, node.index, &sharedRegisters[node.index]};
    default:
      assert(false);
      return {};
  }
}

// An operation whose only effect is its new value: dropped when unwanted
// unless it has side effects of its own (rand).
inline cellRef generator::genPure(vmOpCode code, binaryOp bin, int32_t row, const irNode& node, bool want,
                                  bool sideEffects) {
  vmOp op;
  op.code = code;
  op.bin = bin;
  op.row = row;
  const bool keep = want || sideEffects;
  op.a = operand(node.args[0], keep);
  if (node.argCount > 1) op.b = operand(node.args[1], keep);
  if (!keep) return {};
  op.r = tempRef();
  emit(op);
  return op.r;
}

cellRef generator::genSet(const irNode& node, bool want) {
  vmOp op;
  op.code = vmOpCode::set;
  op.row = node.row;
  op.a = operand(node.args[0], true);
  const size_t before = prog.ops.size();
  op.b = operand(node.args[1], true);
  if (!want && !op.a.isLink() && op.b.space == cellSpace::temp && prog.ops.size() > before) {
    // `x = a*b` with the value unused: the product goes straight into x.
    // The producer reads all its operands before it writes, as the copy would.
    vmOp& last = prog.ops.back();
    const bool single = last.code == vmOpCode::binary || last.code == vmOpCode::negate ||
                        last.code == vmOpCode::value1 || last.code == vmOpCode::value2;
    if (single && last.r == op.b) {
      last.r = op.a;
      return {};
    }
  }
  if (want && op.b.isLink()) op.out = newLink();
  emit(op);
  return op.out >= 0 ? cellRef{cellSpace::link, op.out, nullptr} : op.b;
}

cellRef generator::genDeferred(const irNode& node, bool want) {
  vmOp op;
  switch (node.row) {
    case kRowIf: {
      op.code = vmOpCode::jumpIfFalse;
      op.a = operand(node.args[0], true);
      const int32_t test = emit(op);
      const int32_t result = want ? newLink() : -1;
      cellRef then = operand(node.args[1], want);
      if (want) bindLink(then, result);
      vmOp skip;
      skip.code = vmOpCode::jump;
      const int32_t jump = emit(skip);
      prog.ops[test].target = here();
      cellRef otherwise = operand(node.args[2], want);
      if (want) bindLink(otherwise, result);
      prog.ops[jump].target = here();
      return want ? cellRef{cellSpace::link, result, nullptr} : cellRef{};
    }
    case kRowAnd:
    case kRowOr: {
      const bool isAnd = node.row == kRowAnd;
      op.code = isAnd ? vmOpCode::andTest : vmOpCode::orTest;
      op.a = operand(node.args[0], true);
      op.r = tempRef();
      const int32_t test = emit(op);
      vmOp finish;
      finish.code = isAnd ? vmOpCode::andFinish : vmOpCode::orFinish;
      finish.a = operand(node.args[1], true);
      finish.r = op.r;
      emit(finish);
      prog.ops[test].target = here();
      return op.r;
    }
    case kRowLoop: {
      op.code = vmOpCode::loopInit;
      op.a = operand(node.args[0], true);
      op.out = want ? newLink() : -1;
      op.counter = prog.counterCount++;
      const int32_t init = emit(op);
      const int32_t body = here();
      cellRef last = operand(node.args[1], want);
      vmOp next;
      next.code = vmOpCode::loopNext;
      next.counter = op.counter;
      next.target = body;
      emit(next);
      if (want) bindLink(last, op.out);
      prog.ops[init].target = here();
      return want ? cellRef{cellSpace::link, op.out, nullptr} : cellRef{};
    }
    case kRowWhile: {
      op.code = vmOpCode::whileInit;
      op.counter = prog.counterCount++;
      emit(op);
      const int32_t body = here();
      vmOp next;
      next.code = vmOpCode::whileNext;
      next.a = operand(node.args[0], true);
      next.counter = op.counter;
      next.target = body;
      // whileNext reads a linked body value, so it hands the cell on.
      if (want && next.a.isLink()) next.out = newLink();
      emit(next);
      return next.out >= 0 ? cellRef{cellSpace::link, next.out, nullptr} : next.a;
    }
    default:
      assert(false);
      return {};
  }
}

cellRef generator::genCall(const irNode& node, bool want) {
  const builtinRow* row = vmRowAt(node.row);
  switch (row->kind) {
    case rowKind::deferred:
      return genDeferred(node, want);
    case rowKind::value:
      return genPure(node.argCount == 1 ? vmOpCode::value1 : vmOpCode::value2, binaryOp::add, node.row, node, want,
                     row->value1 == rowRand);
    case rowKind::set:
      return genSet(node, want);
    default:
      break;
  }
  // The rows that build their operation here.
  vmOp op;
  op.row = node.row;
  switch (row->kind) {
    case rowKind::store: {
      op.code = vmOpCode::store;
      op.a = operand(node.args[0], true);
      op.b = operand(node.args[1], true);
      if (want && op.a.isLink()) op.out = newLink();
      emit(op);
      return op.out >= 0 ? cellRef{cellSpace::link, op.out, nullptr} : op.a;
    }
    case rowKind::memIndex:
    case rowKind::gmemIndex:
      // Kept even when unwanted: a read creates the page.
      op.code = row->kind == rowKind::memIndex ? vmOpCode::memIndex : vmOpCode::gmemIndex;
      op.a = operand(node.args[0], true);
      op.r = tempRef();
      op.out = want ? newLink() : -1;
      emit(op);
      return want ? cellRef{cellSpace::link, op.out, nullptr} : cellRef{};
    default: {
      op.code = vmOpCode::native;
      cellRef* operands[3] = {&op.a, &op.b, &op.c};
      for (int i = 0; i < node.argCount; i++) *operands[i] = operand(node.args[i], true);
      op.r = tempRef();
      const bool yieldsCell = row->kind != rowKind::fxNumber;
      if (yieldsCell && want) op.out = newLink();
      emit(op);
      if (!yieldsCell) return op.r;
      return want ? cellRef{cellSpace::link, op.out, nullptr} : cellRef{};
    }
  }
}

cellRef generator::gen(int n, bool want) {
  const irNode& node = st.nodes[n];
  switch (node.op) {
    case irOp::constant:
    case irOp::variable:
    case irOp::reg:
      // Leaves are most nodes: they build no operation.
      return genLeaf(node);
    case irOp::multiply:
    case irOp::divide:
    case irOp::add:
    case irOp::subtract:
    case irOp::bitAnd:
    case irOp::bitOr: {
      static constexpr binaryOp kinds[] = {binaryOp::mul, binaryOp::div, binaryOp::add,
                                           binaryOp::sub, binaryOp::bitAnd, binaryOp::bitOr};
      return genPure(vmOpCode::binary, kinds[static_cast<int>(node.op) - static_cast<int>(irOp::multiply)], -1, node,
                     want, false);
    }
    case irOp::negate:
      return genPure(vmOpCode::negate, binaryOp::add, -1, node, want, false);
    case irOp::sequence:
      operand(node.args[0], false);
      return operand(node.args[1], want);
    case irOp::call:
      return genCall(node, want);
  }
  return {};
}


void generator::resolveLinks(size_t firstOp) {
  if (alias.empty()) return;  // no links of this statement to resolve
  const auto resolveRef = [this](cellRef& ref) {
    if (ref.isLink()) ref.index = resolve(ref.index);
  };
  for (size_t i = firstOp; i < prog.ops.size(); i++) {
    vmOp& op = prog.ops[i];
    if (op.out >= 0) op.out = resolve(op.out);
    resolveRef(op.a);
    resolveRef(op.b);
    resolveRef(op.c);
  }
}

}  // namespace

void generateStatement(vmProgram& program, const irStatement& statement, vmContext* vm) {
  if (statement.nodes.empty()) return;
  generator g(program, statement, vm);
  g.linkBase = program.linkCount;
  const size_t first = program.ops.size();
  program.statementStarts.push_back(static_cast<int32_t>(first));
  g.gen(statement.root(), false);
  g.resolveLinks(first);
}
