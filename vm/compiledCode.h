// compiledCode: the handle of one compiled section. Each back end derives
// its own record holding the translated code and the cells it uses; the rest
// of the program only runs and frees it (vm/vm.h).
#pragma once

struct compiledCode {
  void (*run)(compiledCode*) = nullptr;
  const char* backendName = "portable";  // for tests and diagnostics
  compiledCode() = default;
  compiledCode(const compiledCode&) = delete;
  compiledCode& operator=(const compiledCode&) = delete;
  virtual ~compiledCode() = default;
};
