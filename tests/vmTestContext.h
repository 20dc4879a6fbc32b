// A vmContext with the run-time rows registered, for tests that compile and
// run effect code.
#pragma once

#include <cmath>
#include <cstring>

#include "vm/vm.h"
#include "vm/vmContext.h"

struct vmTestContext {
  vmContext* vm;

  vmTestContext() {
    vmRegisterBuiltins();
    vm = vmCreate();
  }
  ~vmTestContext() {
    vmFreeMemory(vm);
    vmDestroy(vm);
    vmReleaseBuiltins();
  }
  vmTestContext(const vmTestContext&) = delete;
  vmTestContext& operator=(const vmTestContext&) = delete;

  double& var(const char* name) { return *vmGetVariable(vm, name); }
  compiledCode* compile(const char* text, int lineOffset = 0) { return vmCompile(vm, text, lineOffset); }
  const char* error() { return vmGetError(vm); }
  // Compiles, runs once and frees; false when it did not compile.
  bool runOnce(const char* text) {
    compiledCode* code = compile(text);
    if (!code) return false;
    vmExecute(code);
    vmFreeCode(code);
    return true;
  }
};

// Equal to the bit, except that any NaN matches any NaN.
inline bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}
