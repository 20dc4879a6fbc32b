// The intermediate form of one parsed statement: what the parser builds and
// what every back end (the portable one, a native one) turns into code.
//
// A statement is a flat list of nodes in the order the parser reduced them,
// which is postfix order: every operand comes before the node that uses it,
// and operands appear in source order. Walking the list front to back is
// therefore exactly the left-to-right evaluation order of the language.
//
// Because the parser reduces bottom-up over a left-to-right scan, the nodes
// of any subtree are contiguous: the subtree of node n is the index range
// [nodes[n].first, n]. A back end compiles a deferred operand (a branch of
// `_if`, the right side of `_and`/`_or`, the body of `loop`/`while`) by
// compiling that range as a subroutine instead of inline.
//
// The root of the statement is the last node. The unary `+` (identity) and
// parentheses make no node: the operand's node stands in for them. Every
// other operator and every function call is one node and counts as one
// operation; leaves (constants, variables, registers) do not count.
#pragma once

#include <cstdint>
#include <vector>

enum class irOp : uint8_t {
  // Leaves.
  constant,  // a numeric literal; `value`. Each literal gets its own cell.
  variable,  // a variable of the vmContext; `index` in its varTable
  reg,       // a shared register; `index` is its number, 0..99
  // Built-in operators of the grammar; operands in `args`.
  multiply,  // a * b, new temp cell
  divide,    // a / b, new temp cell
  add,       // a + b
  subtract,  // a - b
  bitAnd,    // a & b on toInt32 values
  bitOr,     // a | b on toInt32 values
  sequence,  // a runs, then b; the result is b's cell itself
  negate,    // -a, new temp cell
  // A row of the function table; `row` is its index, `argCount` its params.
  call,
};

// Rows 0..4 of the function table take some operands unevaluated.
constexpr int kRowIf = 0, kRowAnd = 1, kRowOr = 2, kRowLoop = 3, kRowWhile = 4;

// Which operands of a call are compiled as subroutines rather than inline:
// bit i stands for operand i. `_if` defers both branches, `_and`/`_or` and
// `loop` their second operand, `while` its only one.
constexpr uint8_t irDeferredMask(int row) {
  switch (row) {
    case kRowIf: return 0b110;
    case kRowAnd:
    case kRowOr:
    case kRowLoop: return 0b010;
    case kRowWhile: return 0b001;
    default: return 0;
  }
}

// The counts are 16 bits wide although 8 would do: a store through an
// 8-bit integer may alias anything, and the parser, which makes a node for
// most tokens, would reload its state after each one. The node keeps its
// size.
struct irNode {
  irOp op = irOp::constant;
  uint16_t argCount = 0;     // 0 for leaves, 1..3 otherwise
  uint16_t deferred = 0;     // irDeferredMask(row) for calls, else 0
  int32_t row = -1;          // function-table row of a call, else -1
  int32_t index = 0;         // variable index or register number of a leaf
  int32_t first = 0;         // first node of this node's subtree
  int32_t args[3] = {-1, -1, -1};  // operand nodes, in source order
  double value = 0;          // the literal's value for irOp::constant

  bool isLeaf() const { return argCount == 0; }
  bool isDeferred(int operand) const { return (deferred >> operand) & 1; }
};

struct irStatement {
  std::vector<irNode> nodes;  // postfix order; the root is nodes.back()
  int operationCount = 0;     // nodes that are not leaves

  void clear() {
    nodes.clear();
    operationCount = 0;
  }
  int root() const { return static_cast<int>(nodes.size()) - 1; }
};
