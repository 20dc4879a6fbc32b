// Source rewriting: operator table, operand scanning, constants, comments,
// `;` inside parentheses, line map and statement splitting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "vm/lineMap.h"
#include "vm/nextStatement.h"
#include "vm/rewriteSource.h"

namespace {

std::string rewrite(std::string_view source) {
  lineMap lines;
  return rewriteSource(source, lines);
}

struct rewriteCase {
  const char* source;
  const char* rewritten;
};

// Each group is one rule; the expected texts follow the scanning rules
// character by character, spaces included.
const rewriteCase kAssignmentsAndComparisons[] = {
    {"x = 5", "_set(x , 5)"},
    {"a = b = c", "_set(a ,_set( b , c))"},  // assignments group from the right
    {"x += y = z", "_addop(x ,_set( y , z))"},
    {"x*=2", "_mulop(x,2)"},
    {"x-=1", "_subop(x,1)"},
    {"x/=2", "_divop(x,2)"},
    {"x%=3", "_modop(x,3)"},
    {"x&=3", "_andop(x,3)"},
    {"x^=2", "_powop(x,2)"},
    {"x|=y|z", "_orop(x,y|z)"},  // | is not rewritten and stays in the operand
    {"x<=y", "_beleq(x,y)"},
    {"x>=y", "_aboeq(x,y)"},
    {"a != b", "_noteq(a , b)"},  // != wins over !
    {"a < b == c", "_below(a ,_equal( b , c))"},
    {"a<<b", "_below(a,_below(,b))"},  // malformed: left for the parser to reject
    {"x == 5 ? y = 3 : z += 1", "_if(_equal(x , 5 ),_set( y , 3 ),_addop( z , 1))"},
};

const rewriteCase kLogic[] = {
    // && and || have one rank and group from the left.
    {"a && b || c", "_or(_and(a , b ), c)"},
    {"a || b && c", "_and(_or(a , b ), c)"},
    {"a <= b && c > d || e", "_or(_and(_beleq(a , b ),_above( c , d )), e)"},
    {"!a && b", "_and(_not(a ), b)"},
    {"!-a", "_not(-a)"},  // a sign before the operand begins belongs to it
};

const rewriteCase kPowerAndModulo[] = {
    {"-a^2", "-pow(a,2)"},
    {"2^-1", "pow(2,-1)"},
    {"x ^ y ^ z", "pow(pow(x , y ), z)"},
    {"x^2+1", "pow(x,2)+1"},
    {"x^(a+b)+1", "pow(x,(a+b))+1"},
    {"a*b%c", "a*_mod(b,c)"},
    {"-7 % 3", "-_mod(7 , 3)"},
};

const rewriteCase kMemory[] = {
    {"x ^ y[2]", "_mem((pow(x , y))+(2))"},
    {"buf[i] = x", "_set(_mem((buf)+(i)) , x)"},
    {"x=buf[]", "_set(x,_mem(buf))"},
    {"x=buf[0]", "_set(x,_mem(buf))"},
    {"x[ 0]", "_mem(x)"},  // the index is trimmed on the left only
    {"x[ 0 ]", "_mem((x)+(0 ))"},
    {"x = gmem[3]", "_set(x ,_gmem(3))"},
    {"GMEM [2]", "_gmem(2)"},
    {"gmem[]", "_gmem(0)"},
    {"gmemx[1]", "_mem((gmemx)+(1))"},
    {"x[y][z]", "_mem((_mem((x)+(y)))+(z))"},
    {"a[b[c]]", "_mem((a)+(_mem((b)+(c))))"},
    {"a[b,c]", "_mem((a)+(b)),c]"},  // a comma ends the index; the ] is left over
};

const rewriteCase kConditionals[] = {
    {"c ? a = 1 : b = 2", "_if(c ,_set( a , 1 ),_set( b , 2))"},
    {"a ? b ? c : d : e", "_if(a ,_if( b ,c ,d ),e)"},
    {"a ? b : c ? d : e", "_if(a ,b ,_if( c ,d ,e))"},
    {"x ? y", "_if(x ,y,0)"},
    {"x ? : y", "_if(x ,0,y)"},
    {"x = a ? b : c", "_set(x ,_if( a ,b ,c))"},
    {"a == b ? c", "_if(_equal(a , b ),c,0)"},
    {"a && b ? c : d", "_if(_and(a , b ),c ,d)"},
    {"a ? (b : c)", "_if(a ,(b : c),0)"},  // a : inside parentheses does not split
};

const rewriteCase kSequencesCommentsConstants[] = {
    {"(a=1; b=2; a+b)", "(_set(a,1)%_set( b,2)% a+b)"},
    {"(x+=1;)", "(_addop(x,1) )"},
    {"(a; -b)", "(a  -b)"},
    {"(a; // c\nb)", "(a%  b)"},
    {"(a;/* c */ -b)", "(a  -b)"},
    {"(a;$pi)", "(a%3.141592653589793)"},
    {"a; b", "a; b"},  // at depth 0 a ; separates statements
    {") ; (a;b)", ") ; (a%b)"},  // depth never drops below 0
    {"a/* c */b", "ab"},
    {"a+b /* x", "a+b "},
    {"a // x = 1\nb", "a  b"},
    {"a\tb\rc\v\f", "a b c  "},
    {"2$pi", "23.141592653589793"},
    {"$E + $PHI + $Pi", "2.71828183 + 1.61803399 + 3.141592653589793"},
    {"$x $", "$x $"},
    {"$pie", "3.141592653589793e"},  // nothing after the match is examined
};

// Characters with no meaning of their own, inside and around operands of
// every kind: they are copied, and end an identifier-like operand.
const rewriteCase kOtherCharacters[] = {
    {"x = a\"b'c#d@e~f{g}h\\i`j", "_set(x , a\"b'c#d@e~f{g}h\\i`j)"},
    {"a ^ b#c", "pow(a , b)#c"},
    {"a ^ b.c d", "pow(a , b.c d)"},
    {"!a.b c", "_not(a.b c)"},
    {"x = \xc3\xa9 + 1 ? 2 : 3", "_set(x ,_if( \xc3\xa9 + 1 ,2 ,3))"},
    {"a && b:c", "_and(a , b):c"},
    {"a == b\x7f" "c || d", "_or(_equal(a , b\x7f" "c ), d)"},
    {"buf[a?b:c] = 1", "_set(_mem((buf)+(_if(a,b,c))) , 1)"},
    {"x % 2.5e3 * y", "_mod(x , 2.5e3 )* y"},
    {"(a; \"b\")", "(a  \"b\")"},
    {"a += b ] c [ d", "_addop(a , b ]_mem((c )+(d)))"},
    {"x = a\x01" "b", "_set(x , a\x01" "b)"},
};

// Every case also runs with operand scans jumping from the first character,
// which long operands do in ordinary use, and with scans that never jump.
void checkTable(const rewriteCase* begin, const rewriteCase* end) {
  for (const rewriteCase* c = begin; c != end; ++c) {
    EXPECT_EQ(rewrite(c->source), c->rewritten) << c->source;
    for (size_t longScan : {size_t{0}, size_t{1}, SIZE_MAX}) {
      lineMap lines;
      EXPECT_EQ(rewriteSourceScanning(c->source, lines, longScan), c->rewritten) << c->source << " " << longScan;
    }
  }
}

TEST(rewriteSource, AssignmentsAndComparisonsGroupFromTheRight) {
  checkTable(std::begin(kAssignmentsAndComparisons), std::end(kAssignmentsAndComparisons));
}
TEST(rewriteSource, LogicGroupsFromTheLeft) { checkTable(std::begin(kLogic), std::end(kLogic)); }
TEST(rewriteSource, PowerAndModuloTakeIdentifierOperands) {
  checkTable(std::begin(kPowerAndModulo), std::end(kPowerAndModulo));
}
TEST(rewriteSource, MemoryReferences) { checkTable(std::begin(kMemory), std::end(kMemory)); }
TEST(rewriteSource, ConditionalsSplitAtTheMatchingColon) {
  checkTable(std::begin(kConditionals), std::end(kConditionals));
}
TEST(rewriteSource, OtherCharactersAreCopied) { checkTable(std::begin(kOtherCharacters), std::end(kOtherCharacters)); }
TEST(rewriteSource, SequencesCommentsAndConstants) {
  checkTable(std::begin(kSequencesCommentsConstants), std::end(kSequencesCommentsConstants));
}

TEST(rewriteSource, StopsAtNul) {
  std::string source("a = 1\0b = 2", 11);
  EXPECT_EQ(rewrite(source), "_set(a , 1)");
}

std::vector<std::pair<size_t, size_t>> pairsOf(std::string_view source) {
  lineMap lines;
  rewriteSource(source, lines);
  std::vector<std::pair<size_t, size_t>> out;
  for (const lineMapPair& p : lines.pairs) out.emplace_back(p.sourceOffset, p.rewrittenOffset);
  return out;
}

TEST(rewriteSource, LineMapRecordsEveryLineBreak) {
  using v = std::vector<std::pair<size_t, size_t>>;
  // Plain text: the break is emitted at output offset 1.
  EXPECT_EQ(pairsOf("a\nb\n"), (v{{2, 1}, {4, 3}}));
  // Inside a comment nothing is output, but the line still counts.
  EXPECT_EQ(pairsOf("a/*\n\n*/b"), (v{{4, 1}, {5, 1}}));
  // Inside a right operand the offset is where the break ends up in the
  // whole text: "_set(x ," is 8 characters, then " " and the break.
  EXPECT_EQ(pairsOf("x = \n1"), (v{{5, 9}}));
  // A // comment runs up to its line break, which is then an ordinary one.
  EXPECT_EQ(pairsOf("a // c\nb"), (v{{7, 2}}));
}

TEST(lineOf, CountsPairsAtOrBeforeThePosition) {
  lineMap lines;
  lines.add(6, 4);
  lines.add(10, 9);
  EXPECT_EQ(lineOf(lines, 0).line, 1);
  EXPECT_EQ(lineOf(lines, 0).lineStart, 0u);
  EXPECT_EQ(lineOf(lines, 3).line, 1);
  EXPECT_EQ(lineOf(lines, 4).line, 2);
  EXPECT_EQ(lineOf(lines, 4).lineStart, 6u);
  EXPECT_EQ(lineOf(lines, 100).line, 3);
  EXPECT_EQ(lineOf(lines, 100).lineStart, 10u);
  lines.clear();
  EXPECT_EQ(lineOf(lines, 100).line, 1);
}

std::vector<std::string> statementsOf(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0, start = 0, length = 0;
  while (nextStatement(text, pos, &start, &length)) {
    out.emplace_back(text.substr(start, length));
    EXPECT_EQ(text.substr(start, length).find(';'), std::string_view::npos);
  }
  return out;
}

TEST(nextStatement, SkipsSeparatorsAndWhitespace) {
  using v = std::vector<std::string>;
  EXPECT_EQ(statementsOf("a; b ;; c"), (v{"a", "b ", "c"}));
  EXPECT_EQ(statementsOf(" ;; ;  "), v{});
  EXPECT_EQ(statementsOf(""), v{});
  EXPECT_EQ(statementsOf("_set(x , 5);"), v{"_set(x , 5)"});
}

// Nesting that a recursive rewriter would have to follow one call per level.
TEST(rewriteSource, DeepNestingNeedsNoMachineStack) {
  const int depth = 100000;
  std::string parens = std::string(depth, '(') + "x=1" + std::string(depth, ')');
  std::string out = rewrite(parens);
  EXPECT_EQ(out, std::string(depth, '(') + "_set(x,1)" + std::string(depth, ')'));

  std::string nots = std::string(depth, '!') + "a";
  out = rewrite(nots);
  EXPECT_EQ(out.size(), depth * 6 + 1u);  // "_not(" and ")" per level
  EXPECT_EQ(out.substr(0, 10), "_not(_not(");

  std::string sets;
  for (int i = 0; i < depth; ++i) sets += "a=";
  sets += "1";
  out = rewrite(sets);
  EXPECT_EQ(out.substr(0, 14), "_set(a,_set(a,");
  EXPECT_EQ(out.back(), ')');
}

}  // namespace
