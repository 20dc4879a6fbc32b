// Variables, shared registers and the compile error message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/compileError.h"
#include "vm/lineMap.h"
#include "vm/nextStatement.h"
#include "vm/parser.h"
#include "vm/rewriteSource.h"
#include "vm/sharedRegisters.h"
#include "vm/vm.h"
#include "vm/vmContext.h"

namespace {

struct contextDeleter {
  void operator()(vmContext* vm) const { vmDestroy(vm); }
};
using contextPtr = std::unique_ptr<vmContext, contextDeleter>;

TEST(varTable, NamesMatchOnTheirFirst16CharactersIgnoringCase) {
  contextPtr vm(vmCreate());
  double* x = vmGetVariable(vm.get(), "x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(*x, 0.0);
  EXPECT_EQ(vmGetVariable(vm.get(), "X"), x);
  EXPECT_NE(vmGetVariable(vm.get(), "xx"), x);

  double* a = vmGetVariable(vm.get(), "abcdefghijklmnopQRST");
  EXPECT_EQ(vmGetVariable(vm.get(), "ABCDEFGHIJKLMNOPwxyz"), a);
  EXPECT_EQ(vmGetVariable(vm.get(), "abcdefghijklmnop"), a);
  EXPECT_NE(vmGetVariable(vm.get(), "abcdefghijklmno"), a);
  int index = vm->vars.find("abcdefghijklmnopzzz");
  ASSERT_GE(index, 0);
  EXPECT_EQ(vm->vars.name(index), "abcdefghijklmnop");  // the first name's 16 characters
  EXPECT_EQ(vm->vars.count(), 4);
}

TEST(varTable, FindDoesNotCreate) {
  varTable t;
  EXPECT_EQ(t.find("a"), -1);
  EXPECT_EQ(t.findOrCreate("a"), 0);
  EXPECT_EQ(t.findOrCreate("b"), 1);
  EXPECT_EQ(t.find("B"), 1);
  EXPECT_EQ(t.find("c"), -1);
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.cell(2), &t.pages[0]->cells[2]);  // an empty slot of the page
  EXPECT_EQ(t.cell(64), nullptr);
  EXPECT_EQ(t.cell(-1), nullptr);
}

TEST(varTable, CellsKeepTheirAddressesAsPagesAreAdded) {
  contextPtr vm(vmCreate());
  double* first = vmGetVariable(vm.get(), "first");
  *first = 42;
  std::vector<double*> cells;
  for (int i = 0; i < 1100; ++i) cells.push_back(vmGetVariable(vm.get(), ("v" + std::to_string(i)).c_str()));
  EXPECT_EQ(vm->vars.count(), 1101);
  EXPECT_EQ(vm->vars.pages.size(), 18u);  // 1101 variables in pages of 64
  EXPECT_EQ(vmGetVariable(vm.get(), "first"), first);
  EXPECT_EQ(*first, 42);
  for (int i : {0, 62, 63, 64, 511, 512, 1099})
    EXPECT_EQ(vmGetVariable(vm.get(), ("V" + std::to_string(i)).c_str()), cells[i]) << i;
  // Index order is creation order across pages.
  EXPECT_EQ(vm->vars.find("v63"), 64);
  EXPECT_EQ(vm->vars.cell(64), cells[63]);
}

TEST(sharedRegisters, AreCommonToAllContexts) {
  contextPtr a(vmCreate()), b(vmCreate());
  double* r = vmGetVariable(a.get(), "reg05");
  EXPECT_EQ(r, &sharedRegisters[5]);
  EXPECT_EQ(vmGetVariable(b.get(), "REG05"), r);
  EXPECT_EQ(vmGetVariable(b.get(), "Reg05"), r);
  EXPECT_EQ(vmGetVariable(a.get(), "reg99"), &sharedRegisters[99]);
  EXPECT_EQ(vmGetVariable(a.get(), "reg00"), &sharedRegisters[0]);
  EXPECT_EQ(a->vars.count(), 0);  // registers never enter the table
  for (const char* name : {"reg5", "reg005", "regab", "rega1", "reg-1", "xreg01"}) {
    EXPECT_EQ(sharedRegisterNumber(name), -1) << name;
    double* v = vmGetVariable(a.get(), name);
    EXPECT_TRUE(v < sharedRegisters || v >= sharedRegisters + kSharedRegisterCount) << name;
  }
  EXPECT_EQ(vmGetVariable(nullptr, "x"), nullptr);
  vmDestroy(nullptr);
}

// The front half of compiling a section: rewrite, split, parse; on the first
// failure, the message. Returns the number of statements that parsed.
int compileFront(vmContext* vm, const std::string& source, int lineOffset) {
  vm->error[0] = 0;
  vm->lines.clear();
  std::string text = rewriteSource(source, vm->lines);
  size_t pos = 0, start = 0, length = 0;
  int parsed = 0;
  irStatement st;
  while (nextStatement(text, pos, &start, &length)) {
    vm->columnCount = 0;
    if (!parseStatement(vm, std::string_view(text).substr(start, length), st)) {
      setCompileError(vm, source, start + vm->errorColumn, lineOffset);
      break;
    }
    ++parsed;
  }
  vm->lines.clear();
  return parsed;
}

TEST(compileError, NamesTheLineAndShowsItsStart) {
  vmRegisterBuiltins();
  contextPtr vm(vmCreate());
  struct errorCase {
    std::string source;
    int lineOffset;
    const char* message;
  };
  const errorCase cases[] = {
      {"x = 1; y = ", 0, "Around line 1 'x = 1; y = '"},
      {"x = $", 10, "Around line 11 'x = $'"},
      {"x = 1;\ny = 2;\nz = sin(1,2);", 0, "Around line 3 'z = sin(1,2);'"},
      {"a = 1;\r\nb = :;\r\n", 4, "Around line 6 'b = :;'"},  // stops before CR
      {"a = 1;\n  a_rather_long_line_of_code = ((;\n", 0, "Around line 2 '  a_rather_long_line'"},
      {"/* one\ntwo */ x = [", 0, "Around line 2 'two */ x = ['"},
      // The position counts tokens only, so spaces and line breaks before the
      // failing token pull the reported line back towards the statement.
      {"x = 1 +\n\n\n 2 +", 0, "Around line 2 ''"},
      {"x = 1;\ny = 2 +", 0, "Around line 2 'y = 2 +'"},
      {"", 0, ""},
      {"; ;\n//only a comment", 0, ""},
  };
  for (const errorCase& c : cases) {
    compileFront(vm.get(), c.source, c.lineOffset);
    EXPECT_STREQ(vm->error, c.message) << c.source;
  }
  // Every statement before the failing one parsed; none after it was tried.
  EXPECT_EQ(compileFront(vm.get(), "a=1; b=2; c=; d=4", 0), 2);
  EXPECT_EQ(vm->vars.find("d"), -1);
  EXPECT_GE(vm->vars.find("c"), 0);
  vmReleaseBuiltins();
}

TEST(compileError, ExcerptComesFromTheSourceAndFitsTheBuffer) {
  contextPtr vm(vmCreate());
  // A line start past the end of the source is kept within it.
  vm->lines.add(500, 0);
  setCompileError(vm.get(), "short", 10, 2147483000);
  EXPECT_STREQ(vm->error, "Around line 2147483002 ''");
  vm->lines.clear();
  setCompileError(vm.get(), std::string_view("ab\0cd", 5), 0, 0);
  EXPECT_STREQ(vm->error, "Around line 1 'ab'");
}

}  // namespace

namespace {

// The same rules seen through the whole compile: variables outlive their
// sections' code, and any nesting fails cleanly with the compile error.
TEST(vmCompile, VariablesSurviveRecompiles) {
  vmRegisterBuiltins();
  contextPtr vm(vmCreate());
  compiledCode* code = vmCompile(vm.get(), "x = 5; y = x + reg42;", 0);
  ASSERT_NE(code, nullptr) << vmGetError(vm.get());
  double* x = vmGetVariable(vm.get(), "x");
  vmExecute(code);
  vmFreeCode(code);
  EXPECT_EQ(*x, 5);

  code = vmCompile(vm.get(), "z = 1;\nw = ((;", 3);
  EXPECT_EQ(code, nullptr);
  EXPECT_STREQ(vmGetError(vm.get()), "Around line 5 'w = ((;'");
  EXPECT_EQ(*vmGetVariable(vm.get(), "z"), 0);  // created, never run
  code = vmCompile(vm.get(), "X += 1", 0);
  ASSERT_NE(code, nullptr);
  vmExecute(code);
  vmFreeCode(code);
  EXPECT_EQ(vmGetVariable(vm.get(), "x"), x);
  EXPECT_EQ(*x, 6);
  vmReleaseBuiltins();
}

TEST(vmCompile, DeepNestingFailsWithTheCompileError) {
  vmRegisterBuiltins();
  contextPtr vm(vmCreate());
  const int depth = 100000;
  const std::string excerpt = "Around line 1 'x = " + std::string(16, '(') + "'";
  std::string parens = "x = " + std::string(depth, '(') + "1" + std::string(depth, ')');
  std::string minus = "x = " + std::string(depth, '-') + "1";
  std::string nots = "x = " + std::string(depth, '!') + "1";
  std::string sets = "x = ";
  for (int i = 0; i < depth; ++i) sets += "a=";
  sets += "1";
  for (const std::string* source : {&parens, &minus, &nots, &sets}) {
    EXPECT_EQ(vmCompile(vm.get(), source->c_str(), 0), nullptr);
    EXPECT_EQ(std::string(vmGetError(vm.get())).substr(0, 15), "Around line 1 '");
  }
  EXPECT_EQ(vmCompile(vm.get(), parens.c_str(), 0), nullptr);
  EXPECT_EQ(vmGetError(vm.get()), excerpt);
  vmReleaseBuiltins();
}

}  // namespace
