// The fixed rows of vmFunctionTable and the lookups over all rows.
#include "vm/functionTable.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "vm/rowSemantics.h"

// The mathematical rows are out of line so that every back end calls the very
// same library routine through the same address.
double rowSin(double a) { return std::sin(a); }
double rowCos(double a) { return std::cos(a); }
double rowTan(double a) { return std::tan(a); }
double rowAsin(double a) { return std::asin(a); }
double rowAcos(double a) { return std::acos(a); }
double rowAtan(double a) { return std::atan(a); }
// The argument order is that of std::atan2(y, x): a is the y value and b is the x value.
double rowAtan2(double a, double b) { return std::atan2(a, b); }
double rowSqrt(double a) { return std::sqrt(a); }
// Both the pow value row and the _powop store row in the table call this same function.
double rowPow(double a, double b) { return std::pow(a, b); }
double rowExp(double a) { return std::exp(a); }
// The C library gives -inf for 0 and NaN for negative arguments, and every back end inherits that.
double rowLog(double a) { return std::log(a); }
double rowLog10(double a) { return std::log10(a); }
double rowFloor(double a) { return std::floor(a); }
double rowCeil(double a) { return std::ceil(a); }

// The process-wide generator of the C library, never seeded: effects that
// use rand() see the same sequence on every start.
double rowRand(double a) {
  // Any a that is not at least 1 becomes 1, which covers 0, negatives and NaN, so the modulus
  // never reaches zero. For example, rand(0.5) and rand(NaN) both use m = 1 and always return 0.
  const double m = a >= 1 ? a : 1.0;
  // The result is std::rand()'s value modulo toInt32(m), returned as a whole number.
  return static_cast<double>(std::rand() % toInt32(m));
}

namespace {

// No function pointer is set. The kind alone tells code generation to handle the row's arguments
// itself.
builtinRow deferredRow(const char* name, int params) {
  builtinRow r;
  r.name = name;
  r.paramCount = params;
  r.kind = rowKind::deferred;
  return r;
}

// Leaves kind at builtinRow's default. The overload is picked by the function pointer's type: one
// parameter fills value1.
builtinRow valueRow(const char* name, double (*fn)(double)) {
  builtinRow r;
  r.name = name;
  r.paramCount = 1;
  r.value1 = fn;
  return r;
}

// Two parameters fill value2 and set paramCount to 2.
builtinRow valueRow(const char* name, double (*fn)(double, double)) {
  builtinRow r;
  r.name = name;
  r.paramCount = 2;
  r.value2 = fn;
  return r;
}

// Built from the two-parameter valueRow, so store rows keep value2 and paramCount 2, and only the
// kind differs.
builtinRow storeRow(const char* name, double (*fn)(double, double)) {
  builtinRow r = valueRow(name, fn);
  r.kind = rowKind::store;
  return r;
}

// Neither value1 nor value2 is set. The set kind carries all of the row's meaning.
builtinRow setRow() {
  builtinRow r;
  r.name = "_set";
  r.paramCount = 2;
  r.kind = rowKind::set;
  return r;
}

// The position of each row is its index. vmFindRow returns it and vmRowAt maps it back, and
// runtime rows are numbered from kFixedRowCount on. _modop and _powop reuse the same functions as
// the _mod and pow value rows.
const builtinRow fixedRows[kFixedRowCount] = {
    deferredRow("_if", 3),
    deferredRow("_and", 2),
    deferredRow("_or", 2),
    deferredRow("loop", 2),
    deferredRow("while", 1),
    valueRow("_not", rowNot),
    valueRow("_equal", rowEqual),
    valueRow("_noteq", rowNotEqual),
    valueRow("_below", rowBelow),
    valueRow("_above", rowAbove),
    valueRow("_beleq", rowBelowEq),
    valueRow("_aboeq", rowAboveEq),
    setRow(),
    valueRow("_mod", rowMod),
    storeRow("_mulop", opMul),
    storeRow("_divop", opDiv),
    storeRow("_orop", opBitOr),
    storeRow("_andop", opBitAnd),
    storeRow("_addop", opAdd),
    storeRow("_subop", opSub),
    storeRow("_modop", rowMod),
    valueRow("sin", rowSin),
    valueRow("cos", rowCos),
    valueRow("tan", rowTan),
    valueRow("asin", rowAsin),
    valueRow("acos", rowAcos),
    valueRow("atan", rowAtan),
    valueRow("atan2", rowAtan2),
    valueRow("sqr", rowSqr),
    valueRow("sqrt", rowSqrt),
    valueRow("pow", rowPow),
    storeRow("_powop", rowPow),
    valueRow("exp", rowExp),
    valueRow("log", rowLog),
    valueRow("log10", rowLog10),
    valueRow("abs", rowAbs),
    valueRow("min", rowMin),
    valueRow("max", rowMax),
    valueRow("sign", rowSign),
    valueRow("rand", rowRand),
    valueRow("floor", rowFloor),
    valueRow("ceil", rowCeil),
    valueRow("invsqrt", rowInvsqrt),
};

}  // namespace

// Row i of this vector has index kFixedRowCount + i. Pointers that vmRowAt returns into it last
// only until the vector reallocates.
std::vector<builtinRow> vmRuntimeRows;

// A linear scan with first match winning, so a runtime row named like a fixed row, ignoring case,
// is never found by name. A null name returns -1 and leaves *paramCount untouched.
int vmFindRow(const char* name, int* paramCount) {
  if (!name) return -1;
  const int count = vmRowCount();
  for (int i = 0; i < count; i++) {
    const builtinRow* row = vmRowAt(i);
    if (strcasecmp(row->name, name) == 0) {
      if (paramCount) *paramCount = row->paramCount;
      return i;
    }
  }
  return -1;
}

// Negative indices and indices past the runtime rows give null. For example, index kFixedRowCount
// gives vmRuntimeRows[0].
const builtinRow* vmRowAt(int index) {
  if (index < 0) return nullptr;
  if (index < kFixedRowCount) return &fixedRows[index];
  const size_t r = static_cast<size_t>(index - kFixedRowCount);
  return r < vmRuntimeRows.size() ? &vmRuntimeRows[r] : nullptr;
}

// The bound for vmFindRow's scan and for walks by index. It grows with each runtime row.
int vmRowCount() { return kFixedRowCount + static_cast<int>(vmRuntimeRows.size()); }
