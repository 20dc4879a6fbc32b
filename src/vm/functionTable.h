// vmFunctionTable: the rows of operators and functions the language knows.
// Rows 0 to 42 are fixed; rows from 43 on are registered at run time by
// vmRegisterBuiltins (vm/vm.h). The parser finds rows by name, code
// generation reads a row's kind and functions, and both back ends call the
// same functions, so a row computes the same thing whichever back end runs it.
#pragma once

#include <string_view>
#include <vector>

#include "vm/memory.h"

struct effectInstance;

// How a row's operands and result are handled. Deferred rows are compiled
// to branches; the others evaluate every operand, left to right, first.
enum class rowKind : unsigned char {
  deferred,   // _if, _and, _or, loop, while (rows 0 to 4)
  value,      // value1/value2 of the operands, in a new temp cell
  store,      // a's cell = value2(a, b); the result is a's cell
  set,        // _set: a's cell = b; the result is b's cell
  memIndex,   // _mem: the private memory slot toInt32(a + 0.00001)
  gmemIndex,  // _gmem: the same slot of the shared memory
  memCell,    // double* native(vmMemory*, cells...): the returned cell
  transform,  // double* native(vmMemory*, constArg, a, b): the returned cell
  fxNumber,   // double native(effectInstance*, cells...): in a new temp cell
  fxCell,     // double* native(effectInstance*, cells...): the returned cell
};

// A native row that returns no cell yields a new temp cell holding 0, as a
// refused memory slot does.

using memCell1Fn = double* (*)(vmMemory*, double*);
using memCell3Fn = double* (*)(vmMemory*, double*, double*, double*);
using transformFn = double* (*)(vmMemory*, int, double*, double*);
using fxNumber1Fn = double (*)(effectInstance*, double*);
using fxNumber2Fn = double (*)(effectInstance*, double*, double*);
using fxNumber3Fn = double (*)(effectInstance*, double*, double*, double*);
using fxCell1Fn = double* (*)(effectInstance*, double*);
using fxCell2Fn = double* (*)(effectInstance*, double*, double*);
using fxCell3Fn = double* (*)(effectInstance*, double*, double*, double*);

struct builtinRow {
  const char* name = nullptr;
  int paramCount = 1;  // operands in the source: 1, 2 or 3
  rowKind kind = rowKind::value;
  // value and store rows: the computation, in vm/builtinSemantics.h.
  double (*value1)(double) = nullptr;
  double (*value2)(double, double) = nullptr;
  // Native rows: the function, cast to its real type by kind and nativeCells.
  void (*native)() = nullptr;
  int nativeCells = 0;  // cells the native takes; get_* pass none as the last
  int constArg = 0;     // transform kind or mdct direction
};

// Fixed rows recognised by index.
constexpr int kFixedRowCount = 43;
constexpr int kRowSet = 12;

// The row of that name, ignoring case: fixed rows first, then run-time rows.
// Its index, or -1; *paramCount receives its parameter count when found.
int vmFindRow(const char* name, int* paramCount);
// As vmFindRow, for a name that holds no NUL and need not be terminated.
int vmFindRowNamed(std::string_view name, int* paramCount);
// The row at an index (fixed rows first), or nullptr past the last row.
const builtinRow* vmRowAt(int index);
// Fixed rows plus the run-time rows registered now.
int vmRowCount();

// The run-time rows, from index kFixedRowCount on. Written only by
// vmRegisterBuiltins and vmReleaseBuiltins, before any compile and after the
// last one.
extern std::vector<builtinRow> vmRuntimeBuiltins;
