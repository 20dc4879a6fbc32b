// compiledCode: the handle of one compiled section. Each back end derives
// its own record holding the translated code and the cells it uses; the rest
// of the program only runs and frees it (vm/vm.h).
#pragma once

struct compiledCode {
  void (*run)(compiledCode*) = nullptr;
  // Runs once per frame of interleaved doubles (1 or 2 per frame), spl0 and
  // spl1 loaded from each frame and stored back; nullptr when the back end
  // has no such loop.
  void (*runFrames)(compiledCode*, double* frames, int count, int nch) = nullptr;
  const char* backendName = "portable";  // for tests and diagnostics
  compiledCode() = default;
  compiledCode(const compiledCode&) = delete;
  compiledCode& operator=(const compiledCode&) = delete;
  virtual ~compiledCode() = default;
};
