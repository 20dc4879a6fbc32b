// Code generation: turns the parsed statements of one section (vm/ir.h) into
// a flat list of operations over cells, the form both back ends translate.
// Everything that decides what a program means is settled here, once: the
// evaluation order, which cell every operation reads, writes and yields,
// the temporaries, and the deferred forms lowered to jumps and counters.
// A back end only chooses how each operation is carried out.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/ir.h"

struct vmContext;
struct vmMemory;
struct effectInstance;

// The most operations one statement may hold.
constexpr int kMaxStatementOperations = 2028;

// Where a cell lives.
enum class cellSpace : uint8_t {
  none,
  fixed,     // a variable or shared register; `fixed` is its address
  constant,  // the program's constant `index`, which code may change
  temp,      // temporary `index`; valid until the statement ends
  link,      // a cell whose address is known only at run time: link `index`
};

struct cellRef {
  cellSpace space = cellSpace::none;
  int32_t index = 0;
  double* fixed = nullptr;

  bool isLink() const { return space == cellSpace::link; }
  bool operator==(const cellRef&) const = default;
};

// A link is a run-time cell address: written by the operations that name it
// as `out` (on every path through the code), and read by exactly one
// operation, which takes it as an operand after all writes of that run.

enum class vmOpCode : uint8_t {
  binary,       // r = bin(a, b)
  negate,       // r = -a
  value1,       // r = row's value1(a)
  value2,       // r = row's value2(a, b)
  store,        // a = row's value2(a, b); out = a
  set,          // a = b; out = b
  memIndex,     // out = private slot toInt32(a + 0.00001), or r = 0 and out = r
  gmemIndex,    // the same in the shared memory
  native,       // a run-time row; r receives a number, out the cell it yields
  jumpIfFalse,  // to target when a is false
  jump,         // to target
  andTest,      // when a is false: r = 0, to target
  andFinish,    // r = andResult(a)
  orTest,       // when a is true: r = 1, to target
  orFinish,     // r = orResult(a)
  loopInit,     // n = toInt32(a); n < 1: out = a, to target; else counter = min(n, limit)
  loopNext,     // when --counter > 0: to target
  whileInit,    // counter = 0
  whileNext,    // out = a; when a is true and ++counter < limit: to target
  link,         // out = a
};

enum class binaryOp : uint8_t { mul, div, add, sub, bitAnd, bitOr };

struct vmOp {
  vmOpCode code = vmOpCode::jump;
  binaryOp bin = binaryOp::add;
  int32_t row = -1;      // function-table row of value, store and native ops
  cellRef a, b, c;       // operands in source order
  cellRef r;             // the new temp cell the op writes, if any
  int32_t out = -1;      // link that receives the result address; -1: unread
  int32_t target = -1;   // jump target: an operation index, or ops.size()
  int32_t counter = -1;  // counter of loopInit/loopNext/whileInit/whileNext
};

struct vmProgram {
  std::vector<vmOp> ops;
  std::vector<double> constants;  // initial values of the constant cells
  std::vector<int32_t> statementStarts;  // first op of each statement
  int32_t tempCount = 0;     // temp cells of the biggest statement
  int32_t linkCount = 0;
  int32_t counterCount = 0;
  vmMemory* memory = nullptr;      // bound by memory and transform rows
  effectInstance* owner = nullptr; // bound by file, slider and bypass rows
  // The context's spl0 and spl1 cells when it has them: a back end may then
  // run the section once per frame of a block in one call.
  double* spl0 = nullptr;
  double* spl1 = nullptr;
};

// Appends the code of one parsed statement to the program.
void generateStatement(vmProgram& program, const irStatement& statement, vmContext* vm);
