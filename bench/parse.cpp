// Rewriting, parsing and lowering a 1,000-line effect section: the front of a
// compile, which runs while the audio thread waits for the host lock.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vm/codegen.h"
#include "vm/lineMap.h"
#include "vm/nextStatement.h"
#include "vm/parser.h"
#include "vm/rewriteSource.h"
#include "vm/vm.h"
#include "vm/vmContext.h"

namespace {

// Lines in the style of real effects: filters, envelopes, memory, branches,
// loops and comments, over a couple of hundred distinct names.
std::string effectSection(int lines) {
  static const char* const templates[] = {
      "// stage @: one-pole filter with its own coefficient",
      "c@ = exp(-2*$pi*f@/srate); y@ = y@*c@ + spl0*(1-c@);",
      "env@ = max(abs(spl0), env@ * 0.9995); gain@ = env@ > th@ ? th@/env@ : 1;",
      "buf@[pos@] = spl0; pos@ += 1; pos@ >= len@ ? pos@ = 0;",
      "out@ = buf@[(pos@ + len@ - d@) % len@] * fb@ + spl1 * (1 - fb@);",
      "loop(4, acc@ += coef@[k@] * hist@[k@]; k@ += 1); k@ = 0;",
      "spl0 = spl0 * gain@ + (abs(spl0) > 0.5 ? 0.1 : 0); /* soft knee */",
      "x@ = 10^(slider1/20) * sin(phase@); phase@ += 2*$pi*440/srate;",
      "phase@ >= 2*$pi ? phase@ -= 2*$pi; a@ && b@ || !c@ ? d@ = min(d@, 1);",
      "reg01 = reg01 * 0.5 + y@ * 0.5; s@ = sqrt(sqr(x@) + sqr(y@)) | 0;",
  };
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string line = templates[i % 10];
    std::string id = std::to_string(i % 23);
    for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, id);
    text += line;
    text += '\n';
  }
  return text;
}

// Returns the number of statements parsed; all of them must parse.
int rewriteAndParse(vmContext* vm, const std::string& source, irStatement& st) {
  vm->lines.clear();
  std::string text = rewriteSource(source, vm->lines);
  size_t pos = 0, start = 0, length = 0;
  int parsed = 0;
  while (nextStatement(text, pos, &start, &length)) {
    vm->columnCount = 0;
    if (!parseStatement(vm, std::string_view(text).substr(start, length), st)) return -1;
    ++parsed;
  }
  return parsed;
}

void BM_RewriteAndParse1000Lines(benchmark::State& state) {
  vmRegisterBuiltins();
  const std::string source = effectSection(1000);
  vmContext* vm = vmCreate();
  irStatement st;
  if (rewriteAndParse(vm, source, st) <= 0) state.SkipWithError("the effect does not parse");
  for (auto _ : state) benchmark::DoNotOptimize(rewriteAndParse(vm, source, st));
  state.SetItemsProcessed(state.iterations() * 1000);  // lines
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  vmDestroy(vm);
  vmReleaseBuiltins();
}
BENCHMARK(BM_RewriteAndParse1000Lines)->Unit(benchmark::kMicrosecond);

// The first load of an effect also creates all of its variables.
void BM_RewriteAndParse1000LinesFreshContext(benchmark::State& state) {
  vmRegisterBuiltins();
  const std::string source = effectSection(1000);
  irStatement st;
  for (auto _ : state) {
    vmContext* vm = vmCreate();
    benchmark::DoNotOptimize(rewriteAndParse(vm, source, st));
    vmDestroy(vm);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  vmReleaseBuiltins();
}
BENCHMARK(BM_RewriteAndParse1000LinesFreshContext)->Unit(benchmark::kMicrosecond);

// The stages one at a time, each on the previous stage's output, so that a
// change to one shows in its own figure.
void BM_Rewrite1000Lines(benchmark::State& state) {
  const std::string source = effectSection(1000);
  lineMap lines;
  for (auto _ : state) {
    lines.clear();
    benchmark::DoNotOptimize(rewriteSource(source, lines));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Rewrite1000Lines)->Unit(benchmark::kMicrosecond);

// Lexing and parsing the rewritten statements, with their names known.
void BM_ParseRewritten1000Lines(benchmark::State& state) {
  vmRegisterBuiltins();
  vmContext* vm = vmCreate();
  const std::string text = rewriteSource(effectSection(1000), vm->lines);
  std::vector<std::string_view> statements;
  size_t pos = 0, start = 0, length = 0;
  while (nextStatement(text, pos, &start, &length)) statements.push_back(std::string_view(text).substr(start, length));
  irStatement st;
  for (auto _ : state) {
    for (std::string_view s : statements) {
      vm->columnCount = 0;
      if (!parseStatement(vm, s, st)) state.SkipWithError("a statement does not parse");
    }
    benchmark::DoNotOptimize(st.nodes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(statements.size()));
  vmDestroy(vm);
  vmReleaseBuiltins();
}
BENCHMARK(BM_ParseRewritten1000Lines)->Unit(benchmark::kMicrosecond);

// Lowering the parsed statements to one operation list.
void BM_Generate1000Lines(benchmark::State& state) {
  vmRegisterBuiltins();
  vmContext* vm = vmCreate();
  const std::string text = rewriteSource(effectSection(1000), vm->lines);
  std::vector<irStatement> statements;
  size_t pos = 0, start = 0, length = 0;
  while (nextStatement(text, pos, &start, &length)) {
    vm->columnCount = 0;
    statements.emplace_back();
    if (!parseStatement(vm, std::string_view(text).substr(start, length), statements.back()))
      state.SkipWithError("a statement does not parse");
  }
  for (auto _ : state) {
    vmProgram program;
    program.ops.reserve(text.size() / 6 + 16);  // as vmCompile does
    for (const irStatement& st : statements) generateStatement(program, st, vm);
    benchmark::DoNotOptimize(program.ops.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(statements.size()));
  vmDestroy(vm);
  vmReleaseBuiltins();
}
BENCHMARK(BM_Generate1000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
