// Lexer and parser: the statement grammar with its precedence, number and
// name tokens, failure columns, the stack limit, and the intermediate form.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "vm/functionTable.h"
#include "vm/lexer.h"
#include "vm/parser.h"
#include "vm/sharedRegisters.h"
#include "vm/vm.h"
#include "vm/vmContext.h"

namespace {

class parserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmRegisterBuiltins();
    vm = vmCreate();
  }
  void TearDown() override {
    vmDestroy(vm);
    vmReleaseBuiltins();
  }

  // The statement as a prefix tree, or "error@N" with the failure column.
  std::string parse(std::string_view text) {
    vm->columnCount = 0;
    if (!parseStatement(vm, text, st)) return "error@" + std::to_string(vm->errorColumn);
    checkShape();
    return show(st.root());
  }

  std::string show(int n) const {
    const irNode& node = st.nodes[n];
    char buf[64];
    switch (node.op) {
      case irOp::constant: {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, node.value);
        return std::string(buf, ec == std::errc() ? end : buf);
      }
      case irOp::variable: return std::string(vm->vars.name(node.index));
      case irOp::reg:
        std::snprintf(buf, sizeof buf, "reg%02d", node.index);
        return buf;
      default: break;
    }
    static const char* const names[] = {"", "", "", "*", "/", "+", "-", "&", "|", ";", "neg"};
    std::string s = "(";
    s += node.op == irOp::call ? vmRowAt(node.row)->name : names[static_cast<int>(node.op)];
    for (int a = 0; a < node.argCount; ++a) s += " " + show(node.args[a]);
    return s + ")";
  }

  // Postfix order, contiguous subtrees and the operation count hold for
  // every statement that parses.
  void checkShape() const {
    int ops = 0;
    for (int i = 0; i < static_cast<int>(st.nodes.size()); ++i) {
      const irNode& n = st.nodes[i];
      if (n.isLeaf()) {
        EXPECT_EQ(n.first, i);
        continue;
      }
      ++ops;
      EXPECT_EQ(n.first, st.nodes[n.args[0]].first);
      for (int a = 0; a < n.argCount; ++a) {
        EXPECT_LT(n.args[a], i);
        if (a > 0) {
        EXPECT_EQ(st.nodes[n.args[a]].first, n.args[a - 1] + 1);
      }
      }
      EXPECT_EQ(n.args[n.argCount - 1], i - 1);
    }
    EXPECT_EQ(ops, st.operationCount);
    EXPECT_EQ(st.nodes.empty() ? 0 : st.nodes.back().first, 0);
  }

  vmContext* vm = nullptr;
  irStatement st;
};

struct parseCase {
  std::string text;
  const char* result;
};

#define CHECK_TABLE(table) \
  for (const parseCase& c : table) EXPECT_EQ(parse(c.text), c.result) << c.text

TEST_F(parserTest, PrecedenceAndGrouping) {
  const parseCase cases[] = {
      {"-a*b", "(* (neg a) b)"},
      {"a*-b", "(* a (neg b))"},
      {"- - -a", "(neg (neg (neg a)))"},
      {"+ + a", "a"},  // identity makes no node
      {"a+-b*c", "(+ a (* (neg b) c))"},
      {"a|b&c", "(| a (& b c))"},
      {"a&b|c", "(| (& a b) c)"},
      {"a&b+c", "(& a (+ b c))"},
      {"a-b-c", "(- (- a b) c)"},
      {"a/b*c", "(* (/ a b) c)"},
      {"a+b*c-d", "(- (+ a (* b c)) d)"},
      {"(a+b)*c", "(* (+ a b) c)"},
      // `%` is the sequence operator, with the rank of `*`.
      {"(a+b% c)", "(+ a (; b c))"},
      {"(_set(x,1)%_set( y,2)% y*2)", "(* (; (; (_set x 1) (_set y 2)) y) 2)"},
  };
  CHECK_TABLE(cases);
}

TEST_F(parserTest, CallsTakeExactlyTheRowsParameterCount) {
  const parseCase cases[] = {
      {"sin(x)", "(sin x)"},
      {"pow(x, y+1)", "(pow x (+ y 1))"},
      {"_if(a, b, c)", "(_if a b c)"},
      {"SIN(x)", "(sin x)"},
      {"_mem((buf)+(i))", "(_mem (+ buf i))"},
      {"sin(sin(sin(1)))", "(sin (sin (sin 1)))"},
      // Failures: the column counts every token up to the failing one.
      {"sin(1,2)", "error@6"},
      {"pow(1)", "error@6"},
      {"_if(a,b)", "error@8"},
      {"sin", "error@3"},
      {"sin x", "error@4"},
      {"()", "error@2"},
      {"f()", "error@2"},  // f is a variable, so '(' cannot follow it
      {"", "error@0"},
  };
  CHECK_TABLE(cases);
}

TEST_F(parserTest, FailureColumnsCountTokensNotSpaces) {
  const parseCase cases[] = {
      {"a +", "error@2"},
      {"a   b", "error@2"},
      {"(a", "error@2"},
      {"a)", "error@2"},
      {"a,b", "error@2"},
      {"a * * b", "error@3"},
      // A character no rule knows stops the lexer where it stands.
      {"_set(x ,:5)", "error@7"},
      {"ab $x", "error@2"},
      {"$", "error@0"},
      {"a[1]", "error@1"},
      {"\"q\"", "error@0"},
      {"a\xe9", "error@1"},
      {"a;b", "error@1"},
  };
  CHECK_TABLE(cases);
}

TEST_F(parserTest, NumberTokens) {
  const parseCase cases[] = {
      {"10h", "16"},
      {"10H", "16"},
      {"10d", "10"},
      {"12dh", "301"},  // longest match: hexadecimal 12d
      {"7fffffffh", "2147483647"},
      {"80000000h", "-2147483648"},
      {"0FFFFFFFFh", "-1"},
      {"123456789abh", "1164413355"},  // only the last eight digits count: 456789ab
      {"2147483647", "2147483647"},
      {"99999999999", "2147483647"},  // decimals saturate
      {"99999999999d", "2147483647"},
      {"1.5e3", "1500"},
      {"1.5e", "1.5"},
      {"1.5E2", "150"},
      {".5", "0.5"},
      {"5.", "5"},
      {".", "0"},
      {"1.5e-3", "(- 1.5 3)"},  // an exponent has no sign
      {"3.141592653589793", "3.141592653589793"},
      {"1" + std::string(400, '0') + ".0", "inf"},
      {"1e5", "error@3"},   // 1 followed by the name e5
      {"0x10", "error@4"},  // 0 followed by the name x10
      {"1fh2", "error@4"},  // 1fh then 2
  };
  CHECK_TABLE(cases);
}

TEST_F(parserTest, NamesAreRegistersVariablesOrFunctions) {
  EXPECT_EQ(parse("REG07 + reg07 + Reg99"), "(+ (+ reg07 reg07) reg99)");
  EXPECT_EQ(parse("reg7 + reg007 + regab"), "(+ (+ reg7 reg007) regab)");
  EXPECT_EQ(vm->vars.find("reg07"), -1);  // registers never enter the table
  EXPECT_EQ(parse("FFFFFFFFh + ffh"), "(+ FFFFFFFFh ffh)");

  // 17 characters; the second agrees with the first in its first 16.
  EXPECT_EQ(parse("abcdefghijklmnopq + ABCDEFGHIJKLMNOPZ"), "(+ abcdefghijklmnop abcdefghijklmnop)");
  EXPECT_EQ(vm->vars.count(), 6);

  // A name used in a failing statement still comes into being.
  EXPECT_EQ(parse("fresh + + $"), "error@7");
  EXPECT_GE(vm->vars.find("fresh"), 0);

  // A variable shadows a function of the same name once the host made it.
  vmGetVariable(vm, "sin");
  EXPECT_EQ(parse("sin"), "sin");
  EXPECT_EQ(parse("sin(1)"), "error@4");

  // A name longer than any token buffer is still just a name.
  std::string longName(5000, 'q');
  EXPECT_EQ(parse(longName + "+1"), "(+ qqqqqqqqqqqqqqqq 1)");
}

TEST_F(parserTest, DeferredOperandsAreMarked) {
  ASSERT_EQ(parse("_if(c, _set(a,1), b)"), "(_if c (_set a 1) b)");
  const irNode& ifNode = st.nodes[st.root()];
  EXPECT_EQ(ifNode.row, kRowIf);
  EXPECT_FALSE(ifNode.isDeferred(0));
  EXPECT_TRUE(ifNode.isDeferred(1));
  EXPECT_TRUE(ifNode.isDeferred(2));
  // The then-branch is the contiguous range [first, arg].
  const irNode& then = st.nodes[ifNode.args[1]];
  EXPECT_EQ(ifNode.args[1] - then.first + 1, 3);
  EXPECT_EQ(st.operationCount, 2);

  ASSERT_EQ(parse("while(x)"), "(while x)");
  EXPECT_EQ(st.nodes.back().deferred, 0b001);
  ASSERT_EQ(parse("loop(3, x)"), "(loop 3 x)");
  EXPECT_EQ(st.nodes.back().deferred, 0b010);
  ASSERT_EQ(parse("_and(a, b) + _or(a, b)"), "(+ (_and a b) (_or a b))");
  EXPECT_EQ(st.nodes[st.nodes.back().args[0]].deferred, 0b010);
  ASSERT_EQ(parse("min(a, b)"), "(min a b)");
  EXPECT_EQ(st.nodes.back().deferred, 0);
  EXPECT_EQ(vm->operationCount, 1);
}

// The parser's stack holds one entry below the symbols; 4,999 entries in all.
TEST_F(parserTest, StackLimitFailsAtTheOverflowingToken) {
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  // 4,996 open parentheses and the number make 4,998 entries; the first
  // ')' makes 4,999. One more '(' and that ')' overflows; two more and the
  // number does.
  EXPECT_EQ(parse(nested(4996)), "1");
  EXPECT_EQ(parse(nested(4997)), "error@4999");
  EXPECT_EQ(parse(nested(4998)), "error@4999");
  ASSERT_TRUE(parseStatement(vm, std::string(4997, '-') + "1", st));
  EXPECT_EQ(st.operationCount, 4997);
  EXPECT_EQ(parse(std::string(4998, '-') + "1"), "error@4999");
  // Nesting far beyond the limit fails cleanly rather than recursing.
  const int deep = 100000;
  EXPECT_EQ(parse(nested(deep)), "error@4999");
  EXPECT_EQ(parse(std::string(deep, '+') + "1"), "error@4999");
  std::string calls;
  for (int i = 0; i < deep; ++i) calls += "sin(";
  EXPECT_EQ(parse(calls + "1" + std::string(deep, ')')), "error@" + std::to_string(4 * 2499 + 3));
  // A long flat statement is no problem: the stack stays shallow.
  std::string sum = "1";
  for (int i = 0; i < deep; ++i) sum += "+1";
  vm->columnCount = 0;
  EXPECT_TRUE(parseStatement(vm, sum, st));
  EXPECT_EQ(st.operationCount, deep);
}

TEST_F(parserTest, ColumnCountRunsOnAcrossStatements) {
  vm->columnCount = 0;
  ASSERT_TRUE(parseStatement(vm, "ab + 1", st));
  EXPECT_EQ(vm->columnCount, 4);
  EXPECT_EQ(vm->errorColumn, 0);
  EXPECT_FALSE(parseStatement(vm, "x +", st));
  EXPECT_EQ(vm->errorColumn, 6);
}

// Plain decimals (digits, a point, digits) must come out bit for bit as
// the full decimal conversion gives them, however many digits each side of
// the point, and integers must saturate at 2^31 - 1; the lexer takes a
// shortcut for the short ones.
TEST(lexNumber, DecimalsMatchTheFullConversion) {
  const auto bits = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  std::mt19937 rng(20261214);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 18);
    std::string numeral;
    for (int k = 0; k < digits; ++k) numeral += static_cast<char>('0' + rng() % 10);
    const int point = static_cast<int>(rng() % (digits + 2));  // digits + 1: no point
    if (point <= digits) numeral.insert(static_cast<size_t>(point), ".");
    double expected = 0;
    if (point <= digits) {
      std::from_chars(numeral.data(), numeral.data() + numeral.size(), expected);
    } else {
      double whole = 0;
      std::from_chars(numeral.data(), numeral.data() + numeral.size(), whole);
      expected = std::min(whole, double{std::numeric_limits<int32_t>::max()});
    }
    const token t = lexNumber(numeral + "+");
    EXPECT_EQ(t.length, numeral.size()) << numeral;
    EXPECT_EQ(bits(t.value), bits(expected)) << numeral;
  }
}

}  // namespace
