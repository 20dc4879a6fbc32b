// The fixed rows of vmFunctionTable and the lookups over all rows.
#include "vm/functionTable.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "vm/asciiFold.h"
#include "vm/builtinSemantics.h"

// The mathematical rows are out of line so that every back end calls the very
// same library routine through the same address.
double rowSin(double a) { return std::sin(a); }
double rowCos(double a) { return std::cos(a); }
double rowTan(double a) { return std::tan(a); }
double rowAsin(double a) { return std::asin(a); }
double rowAcos(double a) { return std::acos(a); }
double rowAtan(double a) { return std::atan(a); }
double rowAtan2(double a, double b) { return std::atan2(a, b); }
double rowSqrt(double a) { return std::sqrt(a); }
double rowPow(double a, double b) { return std::pow(a, b); }
double rowExp(double a) { return std::exp(a); }
double rowLog(double a) { return std::log(a); }
double rowLog10(double a) { return std::log10(a); }
double rowFloor(double a) { return std::floor(a); }
double rowCeil(double a) { return std::ceil(a); }

// The process-wide generator of the C library, never seeded: effects that
// use rand() see the same sequence on every start.
double rowRand(double a) {
  const double m = a >= 1 ? a : 1.0;
  return static_cast<double>(std::rand() % toInt32(m));
}

namespace {

builtinRow deferredRow(const char* name, int params) {
  builtinRow r;
  r.name = name;
  r.paramCount = params;
  r.kind = rowKind::deferred;
  return r;
}

builtinRow valueRow(const char* name, double (*fn)(double)) {
  builtinRow r;
  r.name = name;
  r.paramCount = 1;
  r.value1 = fn;
  return r;
}

builtinRow valueRow(const char* name, double (*fn)(double, double)) {
  builtinRow r;
  r.name = name;
  r.paramCount = 2;
  r.value2 = fn;
  return r;
}

builtinRow storeRow(const char* name, double (*fn)(double, double)) {
  builtinRow r = valueRow(name, fn);
  r.kind = rowKind::store;
  return r;
}

builtinRow setRow() {
  builtinRow r;
  r.name = "_set";
  r.paramCount = 2;
  r.kind = rowKind::set;
  return r;
}

const builtinRow fixedBuiltins[kFixedRowCount] = {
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

std::vector<builtinRow> vmRuntimeBuiltins;

namespace {

bool sameNameIgnoringCase(const char* rowName, std::string_view name) {
  for (char c : name) {
    if (*rowName == 0 || foldAscii(*rowName) != foldAscii(c)) return false;
    ++rowName;
  }
  return *rowName == 0;
}

// A name of up to eight characters, folded and packed into one word, so that
// comparing two names is comparing two words (and their lengths).
constexpr size_t kWordChars = 8;

uint64_t foldedWord(std::string_view name) {
  uint64_t word = 0;
  for (size_t i = 0; i < name.size(); ++i) word |= uint64_t{static_cast<unsigned char>(foldAscii(name[i]))} << (8 * i);
  return word;
}

// The fixed rows by name: an open-addressed table of row indexes, filled in
// row order so that a probe meets an earlier row of the same name first.
// Comparing a name with every row in turn would be the biggest single cost
// of lexing. Every fixed row's name fits in a word; any that did not would
// be searched in place.
constexpr int kFixedIndexBits = 7;
constexpr uint32_t kFixedIndexSlots = 1u << kFixedIndexBits;  // well above the row count

uint32_t slotOfWord(uint64_t word) {
  return static_cast<uint32_t>((word * 0x9E3779B97F4A7C15ull) >> (64 - kFixedIndexBits));
}

class fixedRowIndex {
 public:
  fixedRowIndex() {
    for (int row = 0; row < kFixedRowCount; ++row) {
      const std::string_view name = fixedBuiltins[row].name;
      if (name.size() > kWordChars) {
        longNamed_.push_back(row);
        continue;
      }
      uint32_t s = slotOfWord(foldedWord(name));
      while (slots_[s].row >= 0) s = (s + 1) & (kFixedIndexSlots - 1);
      slots_[s] = {foldedWord(name), static_cast<signed char>(row), static_cast<unsigned char>(name.size())};
    }
  }

  int find(std::string_view name) const {
    if (name.size() > kWordChars) {
      for (int row : longNamed_)
        if (sameNameIgnoringCase(fixedBuiltins[row].name, name)) return row;
      return -1;
    }
    const uint64_t word = foldedWord(name);
    for (uint32_t s = slotOfWord(word); slots_[s].row >= 0; s = (s + 1) & (kFixedIndexSlots - 1))
      if (slots_[s].word == word && slots_[s].length == name.size()) return slots_[s].row;
    return -1;
  }

 private:
  struct slot {
    uint64_t word = 0;
    signed char row = -1;  // -1: free
    unsigned char length = 0;
  };
  slot slots_[kFixedIndexSlots];
  std::vector<int> longNamed_;
};

// Run-time rows can be replaced between compiles, so they are searched in
// place rather than indexed; the first character rules most of them out.
int findRuntimeRow(std::string_view name) {
  const char first = foldAscii(name.empty() ? 0 : name[0]);
  for (size_t i = 0; i < vmRuntimeBuiltins.size(); ++i) {
    const char* rowName = vmRuntimeBuiltins[i].name;
    if (foldAscii(rowName[0]) == first && sameNameIgnoringCase(rowName, name))
      return kFixedRowCount + static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int vmFindRow(const char* name, int* paramCount) {
  if (!name) return -1;
  return vmFindRowNamed(name, paramCount);
}

int vmFindRowNamed(std::string_view name, int* paramCount) {
  static const fixedRowIndex fixedIndex;
  int row = fixedIndex.find(name);
  const builtinRow* found = row >= 0 ? &fixedBuiltins[row] : nullptr;
  if (!found) {
    row = findRuntimeRow(name);
    if (row >= 0) found = &vmRuntimeBuiltins[static_cast<size_t>(row - kFixedRowCount)];
  }
  if (found && paramCount) *paramCount = found->paramCount;
  return row;
}

const builtinRow* vmRowAt(int index) {
  if (index < 0) return nullptr;
  if (index < kFixedRowCount) return &fixedBuiltins[index];
  const size_t r = static_cast<size_t>(index - kFixedRowCount);
  return r < vmRuntimeBuiltins.size() ? &vmRuntimeBuiltins[r] : nullptr;
}

int vmRowCount() { return kFixedRowCount + static_cast<int>(vmRuntimeBuiltins.size()); }
