// Compiling a section: rewrite, cut into statements, parse each, lower the
// whole section to one operation list, and hand that to a back end. The
// section compiles whole or not at all.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "vm/codegen.h"
#include "vm/compileError.h"
#include "vm/compiledCode.h"
#include "vm/nativeBackend.h"
#include "vm/nextStatement.h"
#include "vm/parser.h"
#include "vm/portableBackend.h"
#include "vm/rewriteSource.h"
#include "vm/vm.h"
#include "vm/vmBackend.h"
#include "vm/vmContext.h"

namespace {

// Lowers every statement; false (with the message set) at the first one
// that fails to parse or has too many operations.
bool lowerSection(vmContext* vm, std::string_view source, const std::string& rewritten, int lineOffset,
                  vmProgram& program) {
  irStatement statement;
  size_t pos = 0, start = 0, length = 0;
  while (nextStatement(rewritten, pos, &start, &length)) {
    vm->columnCount = 0;
    vm->operationCount = 0;
    const bool parsed = parseStatement(vm, std::string_view(rewritten).substr(start, length), statement);
    if (!parsed || vm->operationCount > kMaxStatementOperations) {
      // Too many operations is reported at the statement's start.
      const size_t column = parsed ? 0 : static_cast<size_t>(vm->errorColumn);
      setCompileError(vm, source, start + column, lineOffset);
      return false;
    }
    generateStatement(program, statement, vm);
  }
  return true;
}

compiledCode* buildCode(const vmProgram& program, vmBackend backend) {
  switch (backend) {
    case vmBackend::portableReference: return buildPortableCode(program, false);
    case vmBackend::native:
      if (compiledCode* code = buildNativeCode(program)) return code;
      return buildPortableCode(program);
    default: return buildPortableCode(program);
  }
}

}  // namespace

vmBackend vmDefaultBackend() {
  static const vmBackend chosen = [] {
    const char* env = std::getenv("QUARVELLE_VM");
    const std::string_view name = env ? env : "";
    if (name == "portable") return vmBackend::portable;
    if (name == "reference") return vmBackend::portableReference;
    return vmNativeAvailable() ? vmBackend::native : vmBackend::portable;
  }();
  return chosen;
}

compiledCode* vmCompile(vmContext* vm, const char* text, int lineOffset) {
  return vmCompileWith(vm, text, lineOffset, vmDefaultBackend());
}

compiledCode* vmCompileWith(vmContext* vm, const char* text, int lineOffset, vmBackend backend) {
  if (!vm) return nullptr;
  vm->error[0] = 0;
  if (!text || !*text) return nullptr;
  compiledCode* code = nullptr;
  try {
    vm->lines.clear();
    const std::string_view source(text);
    const std::string rewritten = rewriteSource(source, vm->lines);
    const nameCacheScope names(vm->names);
    vmProgram program;
    program.memory = &vm->memory;
    program.owner = vm->memory.owner;
    if (const int left = vm->vars.find("spl0"), right = vm->vars.find("spl1"); left >= 0 && right >= 0) {
      program.spl0 = vm->vars.cell(left);
      program.spl1 = vm->vars.cell(right);
    }
    // About one operation per few characters; growing a big list step by
    // step costs more than the whole lowering.
    program.ops.reserve(rewritten.size() / 6 + 16);
    const bool ok = lowerSection(vm, source, rewritten, lineOffset, program);
    vm->lines.clear();
    if (!ok || program.statementStarts.empty()) return nullptr;
    code = buildCode(program, backend);
  } catch (const std::bad_alloc&) {
    vm->lines.clear();
    code = nullptr;
  }
  if (!code && !vm->error[0]) {
    // Only an allocation can fail here; say so rather than fail silently.
    std::snprintf(vm->error, sizeof vm->error, "Out of memory compiling line %d", lineOffset + 1);
  }
  return code;
}

const char* vmGetError(vmContext* vm) { return vm && vm->error[0] ? vm->error : nullptr; }

void vmExecute(compiledCode* code) {
  if (code && code->run) code->run(code);
}

bool vmRunFrames(compiledCode* code, double* frames, int count, int nch) {
  if (!code || !code->runFrames || (nch != 1 && nch != 2)) return false;
  code->runFrames(code, frames, count, nch);
  return true;
}

void vmFreeCode(compiledCode* code) { delete code; }
