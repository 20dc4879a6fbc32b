/*
 * Gathers facts the back end needs when choosing handlers: which ops are jump targets, which start
 * a statement, and how often each temp is read within one statement. analyseProgram must run first
 * to size the tables; countTempReads then recounts for one statement at a time.
 */
#include "vm/programShape.h"

#include <algorithm>

void analyseProgram(const vmProgram& prog, programShape& shape) {
  const size_t n = prog.ops.size();
  shape.isTarget.assign(n + 1, 0);
  for (const vmOp& op : prog.ops)
    if (op.target >= 0) shape.isTarget[op.target] = 1;
  shape.isStatementStart.assign(n + 1, 0);
  for (int32_t s : prog.statementStarts) shape.isStatementStart[s] = 1;
  // Marking op n as a start stops scans and fusing at the end of the list.
  shape.isStatementStart[n] = 1;
  shape.tempReads.assign(static_cast<size_t>(prog.tempCount), 0);
}

void countTempReads(const vmProgram& prog, programShape& shape, size_t first) {
  std::fill(shape.tempReads.begin(), shape.tempReads.end(), 0);
  for (size_t i = first; i < prog.ops.size() && (i == first || !shape.isStatementStart[i]); i++)
    for (const cellRef* ref : {&prog.ops[i].a, &prog.ops[i].b, &prog.ops[i].c})
      if (ref->space == cellSpace::temp) shape.tempReads[ref->index]++;
}
