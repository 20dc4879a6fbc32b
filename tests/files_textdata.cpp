// Text data files: tokens, comments, definitions, left-to-right
// expressions, the b/x/o forms, and the end-of-file rule as file_avail and
// file_mem see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "effects/fileSlot.h"
#include "effects/textDataFile.h"
#include "tests/files_fixtures.h"

using namespace filesTest;

namespace {

std::vector<double> valuesOf(const std::string& text) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  EXPECT_NE(f, nullptr);
  std::vector<symbolConstant> symbols;
  std::vector<double> out;
  double v;
  while (out.size() < 1000 && textReadValue(f, symbols, &v)) out.push_back(v);
  fclose(f);
  return out;
}

struct textCase {
  const char* text;
  std::vector<double> values;
};

}  // namespace

TEST(TextData, ValuesOfEveryNotation) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<textCase> cases = {
      {"1, 1, 2, 3 ; my comment\n5, 8, 13,  ; is rad \n", {1, 1, 2, 3, 5, 8, 13}},
      {"3*(5+1), 1|2\n", {18, 3}},
      {"3*5+1\n", {16}},
      {"MYVAL=1,MYVAL,MYVAL*2,MYVAL*3,MYVAL=2,myval,MyVal*2,MYVAL*3\n", {1, 2, 3, 2, 4, 6}},
      {"b0001000100\nx800B00B1\no10230071\n", {68, 2148204721.0, 2175033}},
      {"B11,X1f,O7,xFFFFFFFFFF\n", {3, 31, 7, 4294967295.0}},
      {"3 * 4\n3 *4\n", {3, 12}},
      {"3 4\n", {3}},
      {"6^3\n7.9|0\n-7.9|0\n5.7&3\n", {5, 7, -7, 1}},
      {"((1+2)*3)\n3)4\n", {9, 3}},
      {"heading\n; only a comment\n# another\n\n  \t\n42\n", {42}},
      {"AB=1\nA=2\nA=5\nAB,A\n", {1, 5}},
      {"-.5, 1e3, 2.5e-1, 1e, 7.\n", {-0.5, 1000, 0.25, 1, 7}},
      {"1/0, -1/0\n", {inf, -inf}},
      {"-x10, +5, 5+, 5*-2, 2--2\n", {5, -10, 4}},
      {"0x10, 1e999, -1e999, 1e-999\n", {0, inf, -inf, 0}},
      {"x=3\nx\n", {3}},  // without a hex digit, x is a constant's name
      {"y=1+\ny\n", {1}},  // a dropped operator leaves the accumulator
      {"=5, 7\n", {7}},
      {"n=undefined\nn\n", {}},
      {"v=4\n v+v*v \n", {32}},
      {"1,,,2\r\n3\r4", {1, 2, 3, 4}},
      {"10+(2\n", {12}},
      {"(\n", {}},
      {"2*()\n", {2}},
  };
  for (const textCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valuesOf(c.text), c.values);
  }
}

TEST(TextData, NamesStartingLikeBasedNumbersAreNumbers) {
  // b1 is binary 1, so a constant named b1 can never be read back;
  // bass is not a binary number and reads as the constant.
  EXPECT_EQ(valuesOf("b1=7\nb1\nbass=9\nbass\nx_=2\nx_\n"), (std::vector<double>{1, 9, 2}));
}

TEST(TextData, LongTokensAreCutAfter1023Characters) {
  std::string digits(1030, '1');
  std::vector<double> values = valuesOf(digits + "\n");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1], 1111111);
  // Nested parentheses up to the token limit do not exhaust anything.
  std::string nested = std::string(1022, '(') + "1";
  EXPECT_EQ(valuesOf(nested + "\n"), std::vector<double>{1});
}

TEST(TextData, EndOfFileRuleThroughTheSlot) {
  scratchDir dir;
  struct eofCase { const char* text; std::vector<double> fileVar; std::vector<double> fileMem; };
  const std::vector<eofCase> cases = {
      {"1, 2, 3", {1, 2, 3}, {1, 2}},
      {"1, 2, 3\n", {1, 2, 3}, {1, 2, 3}},
      {"1, 2, 3,", {1, 2, 3}, {1, 2, 3}},
      {"", {}, {}},
  };
  for (const eofCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = dir.path("t.TXT");
    writeFile(path, std::vector<uint8_t>(c.text, c.text + strlen(c.text)));
    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, path.c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.slotKind, kSlotText);
    // file_var style: every value is delivered; the end shows after the last.
    std::vector<double> got;
    double v = -1;
    for (size_t i = 0; i < c.fileVar.size(); ++i) {
      EXPECT_FALSE(fileSlotAtEnd(&slot));
      ASSERT_TRUE(fileSlotReadValue(&slot, &v));
      got.push_back(v);
    }
    EXPECT_EQ(got, c.fileVar);
    double cell = 77;
    EXPECT_FALSE(fileSlotReadValue(&slot, &cell));
    EXPECT_EQ(cell, 77);
    EXPECT_TRUE(fileSlotAtEnd(&slot));

    // file_mem style: a value that ends at the end of the file is not kept.
    fileSlotRewind(&slot);
    EXPECT_FALSE(fileSlotAtEnd(&slot));
    got.clear();
    while (fileSlotReadValue(&slot, &v) && !fileSlotAtEnd(&slot)) got.push_back(v);
    EXPECT_EQ(got, c.fileMem);
  }
}

TEST(TextData, RewindForgetsConstants) {
  scratchDir dir;
  std::string path = dir.path("c.txt");
  const char* text = "later\nlater=4\nlater*2\n";
  writeFile(path, std::vector<uint8_t>(text, text + strlen(text)));
  fileSlot slot;
  ASSERT_EQ(fileSlotOpen(&slot, path.c_str(), kOpenDetect), 1);
  EXPECT_EQ(readAll(&slot), std::vector<double>{8});
  EXPECT_EQ(slot.symbols.size(), 1u);
  fileSlotRewind(&slot);
  EXPECT_TRUE(slot.symbols.empty());
  EXPECT_EQ(readAll(&slot), std::vector<double>{8});
}
