// Fuzz target: arbitrary bytes as an effect section through rewriting,
// statement splitting, lexing, parsing and the error message. Besides not
// crashing, it checks what must hold for any input: every line break is
// recorded once and in order, the rewritten text holds no whitespace but
// spaces, the scan jump tables change nothing, and a parsed statement is a
// well-formed postfix node list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vm/compileError.h"
#include "vm/lineMap.h"
#include "vm/nextStatement.h"
#include "vm/parser.h"
#include "vm/rewriteSource.h"
#include "vm/vm.h"
#include "vm/vmContext.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkStatement(const irStatement& st) {
  int ops = 0;
  for (int i = 0; i < static_cast<int>(st.nodes.size()); ++i) {
    const irNode& n = st.nodes[i];
    if (n.isLeaf()) {
      check(n.first == i);
      continue;
    }
    ++ops;
    check(n.argCount <= 3);
    check(n.first == st.nodes[n.args[0]].first);
    check(n.args[n.argCount - 1] == i - 1);
    for (int a = 1; a < n.argCount; ++a) check(st.nodes[n.args[a]].first == n.args[a - 1] + 1);
  }
  check(ops == st.operationCount);
  check(!st.nodes.empty() && st.nodes.back().first == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (vmRegisterBuiltins(), true);
  (void)registered;
  std::string_view source(reinterpret_cast<const char*>(data), size);
  std::string_view upToNul = source.substr(0, source.find('\0'));

  vmContext* vm = vmCreate();
  std::string text = rewriteSource(source, vm->lines);
  // Scans that jump between interesting characters must find the same stops.
  lineMap jumped;
  check(rewriteSourceScanning(source, jumped, 0) == text);
  check(jumped.pairs.size() == vm->lines.pairs.size());

  size_t breaks = 0;
  for (char c : upToNul) breaks += c == '\n';
  check(vm->lines.pairs.size() == breaks);
  for (size_t i = 0; i < vm->lines.pairs.size(); ++i) {
    check(vm->lines.pairs[i].sourceOffset <= upToNul.size());
    check(i == 0 || vm->lines.pairs[i].sourceOffset > vm->lines.pairs[i - 1].sourceOffset);
  }
  for (char c : text) check(c == ' ' || c < '\t' || c > '\r');

  // Parse every statement, not only up to the first failure, to reach more.
  irStatement st;
  size_t pos = 0, start = 0, length = 0;
  while (nextStatement(text, pos, &start, &length)) {
    vm->columnCount = 0;
    if (parseStatement(vm, std::string_view(text).substr(start, length), st)) {
      checkStatement(st);
    } else {
      check(vm->errorColumn >= 0 && static_cast<size_t>(vm->errorColumn) <= length);
      setCompileError(vm, source, start + vm->errorColumn, 0);
      check(std::string_view(vm->error).substr(0, 12) == "Around line ");
    }
  }
  vmDestroy(vm);
  return 0;
}
