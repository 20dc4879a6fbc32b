// What both back ends must know about an operation list before they plan
// registers or fuse operations: where jumps land, where statements start,
// and how often each temporary is read within the current statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/codegen.h"

struct programShape {
  std::vector<char> isTarget;          // op -> some jump lands there (one past the end too)
  std::vector<char> isStatementStart;  // op -> first op of a statement; true past the end
  std::vector<int32_t> tempReads;      // reads of each temp in the statement last counted
};

void analyseProgram(const vmProgram& prog, programShape& shape);
// Temps are numbered per statement, so reads are counted per statement.
void countTempReads(const vmProgram& prog, programShape& shape, size_t first);
// The op writes a new value into its result cell. Inline: the back ends
// ask it several times per op while planning.
inline bool producesValue(const vmOp& op) {
  return op.code == vmOpCode::binary || op.code == vmOpCode::negate || op.code == vmOpCode::value1 ||
         op.code == vmOpCode::value2;
}
