// Compile time of a 1,000-line effect section with each back end: the audio
// thread waits while an effect compiles, so this must stay small.

#include <benchmark/benchmark.h>

#include <string>

#include "vm/vm.h"
#include "vm/vmBackend.h"

namespace {

// Builds 1,000 lines that cycle through five statement shapes by i % 5, with name suffixes from i
// % 50, so names repeat: i = 7 and i = 57 both give the case-2 line with suffix "7".
std::string thousandLines() {
  std::string text;
  for (int i = 0; i < 1000; i++) {
    const std::string n = std::to_string(i % 50);
    switch (i % 5) {
      case 0: text += "y" + n + " = b0*x" + n + " + b1*x1 - a1*y1 - a2*y2;\n"; break;
      case 1: text += "buf[wp + " + n + "] = spl0 * 0.5; wp >= 48000 ? wp = 0 : wp += 1;\n"; break;
      case 2: text += "env = max(abs(spl0), env*rel); g" + n + " = exp(-max(0, log(env) - t));\n"; break;
      case 3: text += "loop(4, s" + n + " += sin(ph" + n + ") * 0.25; ph" + n + " += 0.01);\n"; break;
      default: text += "z" + n + " = (a && b) || !c ? min(z, 1) : max(z, -1); // comment\n"; break;
    }
  }
  return text;
}

// Builtins are registered before the context exists and released after it is destroyed. The source
// is built once, outside the timed loop, so each iteration measures only vmCompileWith plus
// vmFreeCode.
void compileWith(benchmark::State& state, vmBackend backend) {
  vmRegisterBuiltins();
  vmContext* vm = vmCreate();
  const std::string text = thousandLines();
  for (auto _ : state) {
    compiledCode* code = vmCompileWith(vm, text.c_str(), 0, backend);
    if (!code) {
      // On a failed compile the benchmark is marked skipped with the VM's error text, or "no code"
      // when vmGetError gives null, and the loop ends.
      state.SkipWithError(vmGetError(vm) ? vmGetError(vm) : "no code");
      break;
    }
    vmFreeCode(code);
  }
  vmDestroy(vm);
  vmReleaseBuiltins();
}

void BM_Compile1000LinesPortable(benchmark::State& state) { compileWith(state, vmBackend::portable); }
void BM_Compile1000LinesNative(benchmark::State& state) { compileWith(state, vmBackend::native); }

BENCHMARK(BM_Compile1000LinesPortable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile1000LinesNative)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
