// Effect code compiled and run: operators, rows, deferred forms, cell
// semantics, limits and compile errors, as tables of source and the values
// it leaves in variables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/vmTestContext.h"
#include "vm/builtinSemantics.h"
#include "vm/functionTable.h"
#include "vm/toInt32.h"
#include "vm/vmContext.h"

namespace {

// Expected values for rows whose result is infinite or NaN; kNaN only works as an expectation
// because the test compares with sameDouble instead of ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One table row: source that is compiled and run once in a fresh context, and the double that y
// must hold afterwards.
struct valueCase {
  const char* code;
  double expected;  // the value of y afterwards
};

// gtest finds this overload by argument lookup and uses it to name a parameter, so a failing row
// is reported by its source text instead of a byte dump.
void PrintTo(const valueCase& c, std::ostream* os) { *os << c.code; }

// Stateless fixture; each INSTANTIATE_TEST_SUITE_P below adds one named table of rows to this
// single test body.
class CodegenValues : public ::testing::TestWithParam<valueCase> {};

TEST_P(CodegenValues, LeavesExpectedValueInY) {
  // A new context per row, so variables set by one row never change what the next row computes.
  vmTestContext t;
  const valueCase& c = GetParam();
  // ASSERT ends the row if compiling or running fails, and appends the context's error text;
  // without it the y check would read a stale or default value.
  ASSERT_TRUE(t.runOnce(c.code)) << t.error();
  // Compared with sameDouble rather than ==, since rows such as "1 && n" expect NaN, which ==
  // never matches; the message shows the source and both values.
  EXPECT_TRUE(sameDouble(t.var("y"), c.expected)) << c.code << " gave " << t.var("y") << ", expected " << c.expected;
}

// Operators of the grammar and the integer rules.
INSTANTIATE_TEST_SUITE_P(Operators, CodegenValues, ::testing::Values(
    valueCase{"y = 2*3+4", 10},
    valueCase{"y = 2+3*4", 14},
    valueCase{"y = 7-2-1", 4},
    valueCase{"y = 1/0", kInf},
    valueCase{"y = -1/0", -kInf},
    valueCase{"a = 2; y = -a*3", -6},
    valueCase{"a = 2; y = 3*-a", -6},
    valueCase{"a = 2; y = - - -a", -2},
    valueCase{"a = 2; y = + + a", 2},
    valueCase{"y = -1.5 | 0", -1},
    valueCase{"y = 5.7 & 3", 1},
    valueCase{"y = 1|2&3", 3},              // | looser than &
    valueCase{"y = 6&3+4", 6},              // & looser than +
    valueCase{"y = 3000000000 | 0", 2147483647},
    valueCase{"a = 10^300; y = a | 0", 2147483647},
    valueCase{"a = -10^300; y = a | 0", -2147483648.0},
    valueCase{"n = 0/0; y = n | 0", -2147483648.0},
    valueCase{"x = 7; y = x % 0", 7},
    valueCase{"x = -7; y = x % 3", 1},
    valueCase{"y = -7 % 3", -1},            // rewritten to -_mod(7,3)
    valueCase{"x = 7.9; y = x % 2.5", 1},
    valueCase{"x = 7; y = x % -3", 1},
    valueCase{"y = (1; 2; 3)", 3},
    valueCase{"a = 1; b = 2; y = (a+b; 10)", 11},  // a + (b % 10)
    valueCase{"y = (x=1; z=2; z*2)", 4},
    valueCase{"y = 10h + 10d", 26},
    valueCase{"y = 80000000h", -2147483648.0},
    valueCase{"y = 2$pi", 23.141592653589793}));

// Truth, comparisons and the logical rows, NaN included.
INSTANTIATE_TEST_SUITE_P(Truth, CodegenValues, ::testing::Values(
    valueCase{"y = 0.000009 ? 1 : 2", 2},
    valueCase{"y = 0.00001 ? 1 : 2", 1},
    valueCase{"y = -0.00001 ? 1 : 2", 1},
    valueCase{"n = 0/0; y = n ? 1 : 2", 1},
    valueCase{"y = 1 == 1.000009", 1},
    valueCase{"y = 1 == 1.00001", 0},
    valueCase{"y = 1 != 1.000009", 0},
    valueCase{"n = 0/0; y = n == n", 0},
    valueCase{"n = 0/0; y = n != n", 1},
    valueCase{"y = 1 < 2", 1},
    valueCase{"y = 2 < 2", 0},
    valueCase{"y = 2 <= 2", 1},
    valueCase{"y = 3 > 2", 1},
    valueCase{"y = 2 >= 3", 0},
    valueCase{"n = 0/0; y = n < 1 || n >= 1", 0},
    valueCase{"y = !0.000001", 1},
    valueCase{"n = 0/0; y = !n", 0},
    valueCase{"y = 1 && 2", 1},
    valueCase{"y = 1 && 0", 0},
    valueCase{"n = 0/0; y = 1 && n", kNaN},
    valueCase{"n = 0/0; y = n && 0", 0},
    valueCase{"n = 0/0; y = 0 && n", 0},
    valueCase{"n = 0/0; y = 0 || n", 1},
    valueCase{"y = 0 || 0.000001", 0},
    valueCase{"y = 5 || 0", 1},
    valueCase{"y = 0 ? 1", 0},
    valueCase{"a = 0; y = a ? 1 : a ? 2 : 3", 3}));

// Every fixed row by name, so a row out of place shows up.
INSTANTIATE_TEST_SUITE_P(FixedRows, CodegenValues, ::testing::Values(
    valueCase{"y = sin(1)", std::sin(1.0)},
    valueCase{"y = cos(1)", std::cos(1.0)},
    valueCase{"y = tan(1)", std::tan(1.0)},
    valueCase{"y = asin(0.5)", std::asin(0.5)},
    valueCase{"y = acos(0.5)", std::acos(0.5)},
    valueCase{"y = atan(2)", std::atan(2.0)},
    valueCase{"y = atan2(1, -1)", std::atan2(1.0, -1.0)},
    valueCase{"y = sqr(-3)", 9},
    valueCase{"y = sqrt(2)", std::sqrt(2.0)},
    valueCase{"y = pow(2, 10)", 1024},
    valueCase{"y = 2^-1", 0.5},
    valueCase{"y = 2^3^2", 64},  // grouped from the left
    valueCase{"y = exp(1)", std::exp(1.0)},
    valueCase{"y = log(10)", std::log(10.0)},
    valueCase{"y = log10(1000)", 3},
    valueCase{"y = abs(-2.5)", 2.5},
    valueCase{"y = min(3, 2)", 2},
    valueCase{"y = max(3, 2)", 3},
    valueCase{"n = 0/0; y = min(n, 5)", kNaN},
    valueCase{"n = 0/0; y = min(5, n)", 5},
    valueCase{"n = 0/0; y = max(5, n)", 5},
    valueCase{"y = sign(-3)", -1},
    valueCase{"y = sign(0.001)", 1},
    valueCase{"y = sign(-0)", -0.0},
    valueCase{"y = sign(0)", 0.0},
    valueCase{"n = 0/0; y = sign(n)", 1},
    valueCase{"y = rand(0.5)", 0},
    valueCase{"y = rand(1)", 0},
    valueCase{"n = 0/0; y = rand(n)", 0},
    valueCase{"y = floor(-1.5)", -2},
    valueCase{"y = ceil(-1.5)", -1},
    valueCase{"y = floor(2)", 2},
    valueCase{"y = invsqrt(4)", 0.5},
    valueCase{"x = 3; x *= 2; y = x", 6},
    valueCase{"x = 3; x /= 2; y = x", 1.5},
    valueCase{"x = 5; x |= 2.9; y = x", 7},
    valueCase{"x = 6; x &= 3; y = x", 2},
    valueCase{"x = 3; x += 2; y = x", 5},
    valueCase{"x = 3; x -= 5; y = x", -2},
    valueCase{"x = -7; x %= 3; y = x", 1},
    valueCase{"x = 2; x ^= 3; y = x", 8}));

// Deferred forms and their limits.
INSTANTIATE_TEST_SUITE_P(DeferredForms, CodegenValues, ::testing::Values(
    valueCase{"x = 0; loop(0, x += 1); y = x", 0},
    valueCase{"y = loop(0, x += 1)", 0},
    valueCase{"x = 0; y = loop(-3, x += 1) + x", -3},
    valueCase{"x = 0; loop(2.9, x += 1); y = x", 2},
    valueCase{"x = 0; loop(5000000, x += 1); y = x", 1048576},
    valueCase{"n = 0/0; x = 0; loop(n, x += 1); y = x", 0},
    valueCase{"x = 0; y = loop(3, x += 1)", 3},
    valueCase{"x = 0; loop(3, loop(4, x += 1)); y = x", 12},
    valueCase{"x = 0; while(x += 1; x < 10); y = x", 10},
    valueCase{"x = 0; while(x += 1; 0); y = x", 1},
    valueCase{"x = 0; while(x += 1); y = x", 1048576},
    valueCase{"x = 0; y = while(x += 1; x < 4)", 0},  // the last run's value
    valueCase{"x = 0; y = while(x += 1; x < 4) + x", 4},
    valueCase{"a = 2; b = 3; c = 4; y = loop(3, a*2) + (b*c)", 16},
    valueCase{"i = 0; s = 0; loop(5, s += i*i; i += 1); y = s", 30},
    valueCase{"x = 0; y = 1 ? (x += 1) : (x += 2); y = x", 1},
    valueCase{"x = 0; 0 ? (x += 1) : (x += 2); y = x", 2},
    valueCase{"x = 0; 0 && (x = 1); 1 || (x = 2); y = x", 0},
    valueCase{"x = 0; 1 && (x = 1); 0 || (x += 2); y = x", 3}));

// Which cell an expression yields: assignments, compound assignments,
// conditionals, loops, and constants that code can change.
INSTANTIATE_TEST_SUITE_P(Cells, CodegenValues, ::testing::Values(
    valueCase{"v = 3; (x = v) += 1; y = v * 10 + x", 43},
    valueCase{"x = 1; (x += 1) += 1; y = x", 3},
    valueCase{"x = 1; v = 2; (z = x) = v; y = x * 10 + z", 21},
    valueCase{"a = 0; b = 0; c = 1; (c ? a : b) = 5; y = a * 10 + b", 50},
    valueCase{"a = 0; b = 0; c = 0; (c ? a : b) = 5; y = a * 10 + b", 5},
    valueCase{"x = 0; loop(2, x) = 7; y = x", 7},
    valueCase{"x = 0; while(x) = 9; y = x", 9},
    valueCase{"x = 1; (x = 2; x) += 3; y = x", 5},
    valueCase{"x = 2; y = (x = 5) + x", 10},
    valueCase{"x = 2; y = x * (x = 5)", 25},  // operands are cells, read last
    valueCase{"x = 1; y = (x += 1) * (x += 1)", 9},
    valueCase{"b = 4; y = (a = b) = 6; y = b", 6}));

// A constant's cell belongs to the compiled code: what code stores there is
// seen by the next run of the same code.
TEST(CodegenConstants, AssignedConstantChangesTheNextRun) {
  vmTestContext t;
  // One compiled code runs three times. Run 1: x gets the literal's cell (5), then += 1 turns that
  // cell into 6. Run 2 sets x to 6 and the cell to 7. Run 3 sets x to 7.
  compiledCode* code = t.compile("(x = 5) += 1");
  ASSERT_NE(code, nullptr) << t.error();
  vmExecute(code);
  EXPECT_EQ(t.var("x"), 5);
  vmExecute(code);
  EXPECT_EQ(t.var("x"), 6);
  vmExecute(code);
  EXPECT_EQ(t.var("x"), 7);
  vmFreeCode(code);

  // The count of a loop that did not run is the loop's value.
  code = t.compile("loop(0, n += 1) = 3");
  ASSERT_NE(code, nullptr);
  vmExecute(code);
  EXPECT_EQ(t.var("n"), 0);
  vmExecute(code);
  EXPECT_EQ(t.var("n"), 3);
  vmFreeCode(code);

  // Two equal literals are two cells.
  code = t.compile("(p = 2) += 1; q = 2");
  ASSERT_NE(code, nullptr);
  vmExecute(code);
  vmExecute(code);
  EXPECT_EQ(t.var("p"), 3);
  EXPECT_EQ(t.var("q"), 2);
  vmFreeCode(code);
}

TEST(CodegenConstants, StatementsRunInOrderAndKeepVariablesAcrossRuns) {
  vmTestContext t;
  // Unset variables start at 0, and empty statements between semicolons are accepted. Each run
  // adds 1 to a and recomputes b and c from it, so after three runs a=3, b=6, c=9.
  compiledCode* code = t.compile("a += 1;\nb = a * 2;;; c = b + a");
  ASSERT_NE(code, nullptr);
  for (int i = 0; i < 3; i++) vmExecute(code);
  EXPECT_EQ(t.var("a"), 3);
  EXPECT_EQ(t.var("b"), 6);
  EXPECT_EQ(t.var("c"), 9);
  vmFreeCode(code);
  // Recompiling keeps the values.
  ASSERT_TRUE(t.runOnce("d = a + b + c"));
  EXPECT_EQ(t.var("d"), 18);
}

TEST(CodegenRand, FollowsTheProcessGenerator) {
  vmTestContext t;
  // Seeding twice makes the test's own draws and the code's draws come from the same sequence.
  // rand(1000.7) matches % 1000, so the fractional part of the bound is dropped. The unused
  // rand(5) comes last, so it cannot shift a or b.
  std::srand(1234);
  const int first = std::rand() % 1000, second = std::rand() % 1000;
  std::srand(1234);
  ASSERT_TRUE(t.runOnce("a = rand(1000); b = rand(1000.7); rand(5);"));
  EXPECT_EQ(t.var("a"), first);
  EXPECT_EQ(t.var("b"), second);
  // An unused rand still draws from the generator.
  std::srand(99);
  std::rand();
  const int next = std::rand() % 7;
  std::srand(99);
  ASSERT_TRUE(t.runOnce("rand(3); c = rand(7)"));
  EXPECT_EQ(t.var("c"), next);
}

TEST(CodegenRows, InvsqrtWithinOneThirtySecond) {
  vmTestContext t;
  // The inputs span from near the smallest to near the largest normal doubles. The bound is a
  // relative error of 1/32, so invsqrt is checked as an approximation, not for exact bits.
  for (double a : {1e-300, 0.001, 0.3, 1.0, 2.0, 12345.678, 1e300}) {
    t.var("a") = a;
    ASSERT_TRUE(t.runOnce("y = invsqrt(a)"));
    const double exact = 1 / std::sqrt(a);
    EXPECT_LE(std::fabs(t.var("y") - exact) / exact, 1.0 / 32) << a;
  }
}

TEST(CodegenToInt32, TruncatesSaturatesAndSendsNaNToTheMinimum) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {{0.0, 0},           {-0.0, 0},
               {2.9, 2},           {-2.9, -2},
               {2147483647.9, 2147483647},     {2147483648.0, 2147483647},
               {-2147483648.9, INT32_MIN},      {-2147483649.0, INT32_MIN},
               {kInf, INT32_MAX}, {-kInf, INT32_MIN},
               {kNaN, INT32_MIN},  {-kNaN, INT32_MIN}};
  // Per the table: fractions truncate toward zero (-2.9 gives -2), values past either end clamp to
  // INT32_MAX or INT32_MIN, and NaN of either sign gives INT32_MIN.
  for (const auto& c : cases) EXPECT_EQ(toInt32(c.in), c.out) << c.in;
}

// Statement and operation limits, and what a failed compile leaves behind.
std::string sumOfOnes(int additions) {
  // sumOfOnes(n) yields x = n+1 from one _set and n additions, so the operation count of the
  // statement is exactly n+1.
  std::string s = "x = 1";
  for (int i = 0; i < additions; i++) s += "+1";
  return s;
}

TEST(CodegenLimits, StatementOf2028OperationsCompilesAnd2029Fails) {
  vmTestContext t;
  // _set plus 2027 additions is 2028 operations.
  ASSERT_TRUE(t.runOnce(sumOfOnes(2027).c_str())) << t.error();
  EXPECT_EQ(t.var("x"), 2028);
  EXPECT_EQ(t.compile(sumOfOnes(2028).c_str()), nullptr);
  // The failure is reported by line, with the quoted text cut to the first 20 characters of the
  // failing statement.
  EXPECT_STREQ(t.error(), "Around line 1 'x = 1+1+1+1+1+1+1+1+'");

  // Deferred operands count too: _set, loop, _addop and 2025 additions.
  std::string body = "x = loop(1, z += 1";
  // _set, loop and _addop plus 2025 additions make 2028 operations. The extra "+1" in the failing
  // compile makes 2029.
  for (int i = 0; i < 2025; i++) body += "+1";
  ASSERT_TRUE(t.runOnce((body + ")").c_str())) << t.error();
  EXPECT_EQ(t.compile((body + "+1)").c_str()), nullptr);

  // Unary plus is free; unary minus counts.
  ASSERT_TRUE(t.runOnce((sumOfOnes(2026) + "+ +1").c_str())) << t.error();
  EXPECT_EQ(t.compile((sumOfOnes(2026) + "+ -1").c_str()), nullptr);
  ASSERT_TRUE(t.runOnce(("x = " + std::string(2027, '-') + "1").c_str())) << t.error();
  EXPECT_EQ(t.var("x"), -1);
  EXPECT_EQ(t.compile(("x = " + std::string(2028, '-') + "1").c_str()), nullptr);
}

TEST(CodegenLimits, DeepNestingFailsCleanly) {
  vmTestContext t;
  // 3000 nested calls must make the compile fail and report an error, not return code or leave the
  // error empty.
  std::string deep = "x = ";
  for (int i = 0; i < 3000; i++) deep += "sin(";
  deep += "1";
  deep += std::string(3000, ')');
  EXPECT_EQ(t.compile(deep.c_str()), nullptr);
  EXPECT_NE(t.error(), nullptr);
}

TEST(CodegenErrors, FailingStatementFailsTheWholeSection) {
  vmTestContext t;
  t.var("a") = 1;
  // sin takes one operand, so statement 2 fails. No code is returned, which means statement 1
  // never runs and a keeps the 1 set by the host.
  EXPECT_EQ(t.compile("a = 2;\nb = sin(1, 2);\nc = 3"), nullptr);
  EXPECT_STREQ(t.error(), "Around line 2 'b = sin(1, 2);'");
  EXPECT_EQ(t.var("a"), 1);  // nothing ran
  // A name first met in the failing statement exists, with 0.
  EXPECT_EQ(t.compile("p = 1; q = 2 + (r = 3) + ;"), nullptr);
  // r is created while the failing statement is parsed and survives the failure. A name that never
  // appeared in any source is still absent (-1).
  EXPECT_GE(t.vm->vars.find("r"), 0);
  EXPECT_EQ(t.vm->vars.find("never"), -1);
  // The line offset of the section shifts the reported line.
  EXPECT_EQ(t.compile("x = 1;\n\ny = :", 10), nullptr);
  EXPECT_STREQ(t.error(), "Around line 13 'y = :'");
}

TEST(CodegenErrors, EmptySectionsGiveNoCodeAndNoError) {
  vmTestContext t;
  // Whitespace, bare semicolons, a line comment and an unterminated block comment all give null
  // with no error. Callers must tell this null apart from a failed compile by checking error().
  for (const char* text : {"", "   ", ";;;", " ; \n ; ", "// only a comment\n", "/* open"}) {
    EXPECT_EQ(t.compile(text), nullptr) << text;
    EXPECT_EQ(t.error(), nullptr) << text;
  }
  // A null source, and a null code passed to execute and free, are accepted without any effect
  // this test can see.
  EXPECT_EQ(t.compile(nullptr), nullptr);
  vmExecute(nullptr);
  vmFreeCode(nullptr);
  // A good compile clears the last error.
  EXPECT_EQ(t.compile("x = "), nullptr);
  EXPECT_NE(t.error(), nullptr);
  // A successful compile resets the error that the failed "x = " left behind.
  compiledCode* code = t.compile("x = 1");
  EXPECT_EQ(t.error(), nullptr);
  vmFreeCode(code);
}

TEST(CodegenRegisters, SharedBetweenContexts) {
  vmTestContext a, b;
  // Register names ignore case, and their values pass from context a to context b: 42 + 1 = 43.
  ASSERT_TRUE(a.runOnce("reg07 = 42; REG08 = 1"));
  ASSERT_TRUE(b.runOnce("y = Reg07 + reg08"));
  EXPECT_EQ(b.var("y"), 43);
  // The registers outlive both contexts, so they are reset to 0 to keep later tests from seeing
  // these values.
  ASSERT_TRUE(b.runOnce("reg07 = 0; reg08 = 0"));
}

TEST(CodegenRows, RunTimeRowsAreRegisteredInOrder) {
  vmTestContext t;
  static const char* const names[] = {
      "_mem",   "_gmem",      "freembuf",   "memcpy",    "convolve_c", "convolve_r", "memset",
      "fft",    "fft_permute", "ifft",      "rfft",      "rfft_permute", "irfft",    "mdct",
      "imdct",  "file_open",  "file_close", "file_rewind", "file_var", "file_mem",   "file_riff",
      "file_text", "file_avail", "set_bypass", "get_bypass", "set_slider", "get_slider", "sliderchange"};
  // Parallel to names: the parameter count of each of the 28 run-time rows, in registration order.
  static const int params[] = {1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 3, 3, 1, 1, 2, 1, 2, 1, 1};
  ASSERT_EQ(vmRowCount(), kFixedRowCount + 28);
  for (int i = 0; i < 28; i++) {
    int count = 0;
    // Run-time rows are numbered from kFixedRowCount onward, in the order listed in names.
    EXPECT_EQ(vmFindRow(names[i], &count), kFixedRowCount + i) << names[i];
    EXPECT_EQ(count, params[i]) << names[i];
  }
  int count = 0;
  // Lookup ignores case: "SIN" finds the fixed row 21. "_IF" is row 0 with three parameters, and
  // an unknown name gives -1.
  EXPECT_EQ(vmFindRow("SIN", &count), 21);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(vmFindRow("_IF", &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(vmFindRow("sinh", &count), -1);
  // An index equal to the row count, one past the last row, gives null. Fixed row 42 is invsqrt.
  EXPECT_EQ(vmRowAt(vmRowCount()), nullptr);
  EXPECT_STREQ(vmRowAt(42)->name, "invsqrt");
}

TEST(CodegenRows, RegistrationIsCounted) {
  // vmTestContext holds one registration; two more calls need two releases.
  vmTestContext t;
  vmRegisterBuiltins();
  vmRegisterBuiltins();
  vmReleaseBuiltins();
  vmReleaseBuiltins();
  // After two extra registrations and two releases, the context's own registration still holds, so
  // all 28 run-time rows stay listed.
  EXPECT_EQ(vmRowCount(), kFixedRowCount + 28);
  EXPECT_GE(vmFindRow("memset", nullptr), kFixedRowCount);
}

TEST(CodegenTemporaries, LoopBodyValuesStayValidAfterTheLoop) {
  vmTestContext t;
  // Each run of the body rewrites the same temporaries; the last run's value
  // and values computed before the loop survive the rest of the statement.
  ASSERT_TRUE(t.runOnce("i = 0; y = (a = 3*2) + loop(4, i += 1; i*10) + a*1 + (i*100)"));
  // a is 6; the loop's value is its last body value, 4*10; a*1 adds 6 and i*100 adds 400;
  // 6+40+6+400 = 452.
  EXPECT_EQ(t.var("y"), 6 + 40 + 6 + 400);
  // The while's value is its final body value, i < 5, which is 0 when i is 5. t keeps 5*3 = 15.
  ASSERT_TRUE(t.runOnce("i = 0; y = while(i += 1; t = i*3; i < 5) + t"));
  EXPECT_EQ(t.var("y"), 0 + 15);
  // Deep nesting of deferred forms with values flowing out.
  ASSERT_TRUE(t.runOnce("a = 1; y = (a ? (0 ? 5 : loop(2, a*7)) : 3) + (a && (0 || a))"));
  EXPECT_EQ(t.var("y"), 8);
}

}  // namespace
