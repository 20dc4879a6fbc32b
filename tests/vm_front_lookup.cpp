// Name lookups of the lexer: function rows by name and variables by key,
// each checked against a plain search over the same records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/functionTable.h"
#include "vm/lexer.h"
#include "vm/varTable.h"
#include "vm/vm.h"
#include "vm/vmContext.h"

namespace {

char foldReference(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldReference(a[i]) != foldReference(b[i])) return false;
  return true;
}

// The first row of that name over all rows in index order.
int linearFindRow(std::string_view name) {
  for (int i = 0; i < vmRowCount(); ++i)
    if (sameIgnoringAsciiCase(vmRowAt(i)->name, name)) return i;
  return -1;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string alternating(std::string s) {
  for (size_t i = 0; i < s.size(); i += 2)
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
  return s;
}

// Every spelling that should, or nearly should, find a row.
std::vector<std::string> spellingsOfEveryRow() {
  std::vector<std::string> names;
  for (int i = 0; i < vmRowCount(); ++i) {
    const std::string name = vmRowAt(i)->name;
    for (const std::string& s : {name, upper(name), alternating(name), name.substr(0, name.size() - 1),
                                 name + "x", name + "_", "x" + name, name.substr(1), name + std::string(100, 'x')})
      names.push_back(s);
  }
  for (const char* s : {"", "_", "__", "x", "reg05", "gmem", "sinh", "si", "s\xc3\xafn", "S\xc4\xb0N", "\xff"})
    names.push_back(s);
  return names;
}

struct registeredRows {
  registeredRows() { vmRegisterBuiltins(); }
  ~registeredRows() { vmReleaseBuiltins(); }
};

TEST(vmFindRow, AgreesWithASearchOfEveryRowInOrder) {
  registeredRows rows;
  ASSERT_GT(vmRowCount(), kFixedRowCount);
  for (const std::string& name : spellingsOfEveryRow()) {
    const int expected = linearFindRow(name);
    int params = -1;
    EXPECT_EQ(vmFindRow(name.c_str(), &params), expected) << name;
    EXPECT_EQ(vmFindRowNamed(name, nullptr), expected) << name;
    EXPECT_EQ(params, expected >= 0 ? vmRowAt(expected)->paramCount : -1) << name;
  }
  EXPECT_EQ(vmFindRow(nullptr, nullptr), -1);
}

TEST(vmFindRow, RunTimeRowsComeAfterFixedRowsInRegistrationOrder) {
  registeredRows rows;
  const size_t registered = vmRuntimeBuiltins.size();
  builtinRow extra;
  extra.paramCount = 3;
  // A run-time row never hides a fixed one; of two run-time rows with one
  // name, the first registered wins; a row's own name may have capitals.
  for (const char* name : {"SIN", "memset", "Extra_Row", "extra_row"}) {
    extra.name = name;
    vmRuntimeBuiltins.push_back(extra);
  }
  const int first = kFixedRowCount + static_cast<int>(registered);
  struct lookup {
    const char* name;
    int row;
  } cases[] = {{"sin", 21}, {"Sin", 21}, {"MEMSET", linearFindRow("memset")},
               {"extra_row", first + 2}, {"EXTRA_ROW", first + 2}, {"extra_ro", -1}};
  for (const lookup& c : cases) {
    EXPECT_EQ(vmFindRow(c.name, nullptr), c.row) << c.name;
    EXPECT_EQ(linearFindRow(c.name), c.row) << c.name;
  }
  vmRuntimeBuiltins.resize(registered);
  EXPECT_EQ(vmFindRow("extra_row", nullptr), -1);
}

TEST(vmFindRow, WithoutRunTimeRowsOnlyFixedRowsAreFound) {
  registeredRows rows;
  std::vector<builtinRow> registered;
  registered.swap(vmRuntimeBuiltins);
  EXPECT_EQ(vmFindRow("memset", nullptr), -1);
  EXPECT_EQ(vmFindRow("_mem", nullptr), -1);
  EXPECT_EQ(vmFindRow("invsqrt", nullptr), 42);
  EXPECT_EQ(vmFindRow("_IF", nullptr), 0);
  registered.swap(vmRuntimeBuiltins);
  EXPECT_EQ(vmFindRow("_mem", nullptr), kFixedRowCount);
}

// The lexer looks up names of at most 100 characters; longer ones are
// variables even when a row of that name exists.
TEST(nextToken, OnlyNamesOfUpTo100CharactersAreLookedUp) {
  registeredRows rows;
  const size_t registered = vmRuntimeBuiltins.size();
  const std::string fits(100, 'q'), tooLong(101, 'q');
  builtinRow extra;
  for (const std::string* name : {&fits, &tooLong}) {
    extra.name = name->c_str();
    vmRuntimeBuiltins.push_back(extra);
  }
  vmContext* vm = vmCreate();
  for (const std::string* name : {&fits, &tooLong}) {
    lexer lx{*name};
    const token t = nextToken(vm, lx);
    EXPECT_EQ(t.length, name->size());
    EXPECT_EQ(t.kind, name == &fits ? tokenKind::func : tokenKind::variable);
  }
  vmDestroy(vm);
  vmRuntimeBuiltins.resize(registered);
}

// The first variable whose first 16 characters match, ignoring case.
int linearFindVariable(const varTable& vars, std::string_view name) {
  if (name.empty()) return -1;
  const std::string_view key = name.substr(0, kVarNameChars);
  for (int i = 0; i < vars.count(); ++i)
    if (sameIgnoringAsciiCase(vars.name(i), key)) return i;
  return -1;
}

TEST(varTable, FindAgreesWithASearchOfTheStoredNames) {
  varTable vars;
  // Names that share long prefixes, differ only in their 16th or 17th
  // character, or only in case; enough of them to grow the index often.
  std::vector<std::string> names;
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    names.push_back("buf" + n);
    names.push_back(std::string(15 - std::min<size_t>(n.size(), 15), 'p') + n);
    names.push_back("abcdefghijklmno" + std::string(1, static_cast<char>('a' + i % 26)) + n);
  }
  std::vector<std::string> probes = names;
  for (const std::string& n : names) {
    probes.push_back(upper(n));
    probes.push_back(n + "tail");
    probes.push_back(n.substr(0, n.size() - 1));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const int expected = linearFindVariable(vars, names[i]);
    const int created = vars.count();
    EXPECT_EQ(vars.findOrCreate(names[i]), expected >= 0 ? expected : created) << names[i];
    if (i % 700 == 0) {
      for (const std::string& p : probes) ASSERT_EQ(vars.find(p), linearFindVariable(vars, p)) << p;
    }
  }
  for (const std::string& p : probes) ASSERT_EQ(vars.find(p), linearFindVariable(vars, p)) << p;
  // Names that differ only past 16 characters fold into one variable.
  EXPECT_LT(vars.count(), static_cast<int>(names.size()));
}

}  // namespace

// Names met during a compile are answered from a cache; it must give what
// the lookups give. Within a compile a name of 16 characters can change its
// meaning: a longer name sharing those 16 characters becomes a variable
// that then matches it. Between compiles the host may create a variable
// that shadows a function.
TEST(vmCompile, NamesMeanWhatTheLookupsSayAtEachUse) {
  registeredRows rows;
  const size_t registered = vmRuntimeBuiltins.size();
  const std::string row16 = "sixteencharsname";
  builtinRow extra;
  extra.name = row16.c_str();
  extra.value1 = [](double a) { return a; };
  vmRuntimeBuiltins.push_back(extra);
  vmContext* vm = vmCreate();

  struct step {
    const char* section;
    const char* error;  // nullptr: compiles
  } steps[] = {
      {"x = sixteencharsname(1); x = sixteencharsname(2)", nullptr},
      // The 17-character name becomes a variable keyed by the row's name,
      // so the row is shadowed from the next statement on.
      {"x = sixteencharsname(1);\nsixteencharsnamez = 2;\nx = sixteencharsname(3)", "Around line 3 "},
      {"x = sin(1)", nullptr},
  };
  for (const step& s : steps) {
    compiledCode* code = vmCompile(vm, s.section, 0);
    EXPECT_EQ(code != nullptr, s.error == nullptr) << s.section;
    if (s.error) {
      const std::string error = vmGetError(vm) ? vmGetError(vm) : "";
      EXPECT_NE(error.find(s.error), std::string::npos) << s.section << ": " << error;
    }
    vmFreeCode(code);
  }
  // The host names a variable `sin`: from the next compile on it shadows the function.
  ASSERT_NE(vmGetVariable(vm, "sin"), nullptr);
  EXPECT_EQ(vmCompile(vm, "x = sin(1)", 0), nullptr);
  vmDestroy(vm);
  vmRuntimeBuiltins.resize(registered);
}
