// The help pages and the viewer's model: the two sets with their titles and
// sizes, the heading convention, code examples that really compile, and the
// shared page and scroll positions.

#include <gtest/gtest.h>

#include <string>

#include "editor/helpView.h"
#include "tests/vmTestContext.h"

namespace {

struct pageCase {
  const char* set;
  int index;
  helpPage page;
  const char* title;
  size_t entries;
  const char* heading;  // entry 1
  bool endMark;         // "<end>" is the last entry
};

const pageCase kPages[] = {
    {"data", 0, helpDataControlsPage, "Editor Controls", 21, "!Quarvelle Editor Controls", false},
    {"data", 1, helpTextFileFormatPage, "Text File Format", 32, "!Quarvelle Text File Format", false},
    {"effect", 0, helpEffectControlsPage, "Editor Controls", 23, "!Quarvelle Editor Controls", false},
    {"effect", 1, helpEffectFormatPage, "Effect Format", 119, "!Quarvelle Effect Format", true},
    {"effect", 2, helpCodeFormatPage, "Code format", 60, "!Writing code with Quarvelle", true},
    {"effect", 3, helpReferencePage, "Reference", 513, "!Quarvelle Code Reference", true},
};

TEST(HelpPages, TitlesSizesHeadingsAndEnds) {
  for (const pageCase& c : kPages) {
    SCOPED_TRACE(c.title);
    helpState set = std::string(c.set) == "data" ? dataFileHelpSet() : effectHelpSet();
    EXPECT_EQ(set.pageCount, std::string(c.set) == "data" ? 2 : 4);
    ASSERT_EQ(set.pages[c.index].data(), c.page.data()) << "page " << c.index << " of the " << c.set << " set";
    ASSERT_EQ(c.page.size(), c.entries);
    EXPECT_STREQ(c.page[0], c.title);
    EXPECT_STREQ(c.page[1], c.heading);
    EXPECT_EQ(std::string(c.page[c.entries - 1]) == "<end>", c.endMark);
  }
}

// Every line fits an 80-column terminal, and no line has trailing blanks
// that would show as a highlighted gap.
TEST(HelpPages, LinesFitEightyColumns) {
  for (const pageCase& c : kPages) {
    for (size_t e = 1; e < c.page.size(); e++) {
      std::string line = c.page[e];
      EXPECT_LE(line.size(), 79u) << c.title << " entry " << e;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << c.title << " entry " << e;
    }
  }
}

// Documented items are headings followed by indented lines.
TEST(HelpPages, ReferenceItemsAreHeadingsWithIndentedLines) {
  const helpPage page = helpReferencePage;
  int items = 0;
  for (size_t e = 2; e + 1 < page.size(); e++) {
    std::string line = page[e], next = page[e + 1];
    if (line.empty() || line[0] != '!' || next.empty() || next[0] == '!') continue;
    items++;
    if (next.rfind("    ", 0) != 0) {
      EXPECT_TRUE(line == "!File Functions") << line << " is followed by " << next;
    }
  }
  EXPECT_GE(items, 80);
}

// An example line of code is an indented line whose text, before any //
// comment, ends with ";" and whose brackets balance.
bool isCodeExample(const std::string& line) {
  if (line.rfind("    ", 0) != 0) return false;
  std::string code = line.substr(0, line.find("//"));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  if (code.empty() || code.back() != ';') return false;
  int depth = 0;
  for (char ch : code) {
    depth += (ch == '(' || ch == '[') - (ch == ')' || ch == ']');
    if (depth < 0) return false;
  }
  return depth == 0;
}

TEST(HelpPages, CodeExamplesCompile) {
  vmTestContext ctx;
  int examples = 0;
  for (helpPage page : {helpEffectFormatPage, helpCodeFormatPage, helpReferencePage}) {
    for (size_t e = 1; e < page.size(); e++) {
      if (!isCodeExample(page[e])) continue;
      examples++;
      compiledCode* code = ctx.compile(page[e]);
      EXPECT_NE(code, nullptr) << page[0] << " entry " << e << ": " << page[e] << "\n"
                               << (ctx.error() ? ctx.error() : "");
      vmFreeCode(code);
    }
  }
  EXPECT_GE(examples, 100);
}

TEST(HelpPages, HeadingsDropTheirMark) {
  helpLine h = helpEntry(helpReferencePage, 1);
  EXPECT_TRUE(h.heading);
  EXPECT_EQ(h.text, "Quarvelle Code Reference");
  helpLine body = helpEntry(helpReferencePage, 3);
  EXPECT_FALSE(body.heading);
  EXPECT_EQ(helpEntry(helpReferencePage, 513).text, "");
}

class HelpViewer : public ::testing::Test {
 protected:
  void SetUp() override { resetHelpPositions(); }
  void TearDown() override { resetHelpPositions(); }
  int apply(const helpState& s, helpAction a, int lines = 24) {
    bool redraw = false;
    int r = helpApply(s, a, lines, &redraw);
    redraws += redraw;
    return r;
  }
  int redraws = 0;
};

TEST_F(HelpViewer, ReferenceScrollsWithinItsRangeOnTwentyFourRows) {
  helpState s = effectHelpSet();
  helpCurrentPage = 3;
  EXPECT_EQ(helpMaxScroll(513, 24), 491);
  helpScroll[3] = 480;
  apply(s, helpAction::pageDown);
  EXPECT_EQ(helpScroll[3], 491);
  redraws = 0;
  apply(s, helpAction::pageDown);
  apply(s, helpAction::lineDown);
  EXPECT_EQ(helpScroll[3], 491);
  EXPECT_EQ(redraws, 0) << "at the largest position nothing moves";
  helpScroll[3] = 10;
  apply(s, helpAction::pageUp);
  EXPECT_EQ(helpScroll[3], 0);
  redraws = 0;
  apply(s, helpAction::lineUp);
  EXPECT_EQ(helpScroll[3], 0);
  EXPECT_EQ(redraws, 0);
  apply(s, helpAction::lineDown);
  EXPECT_EQ(helpScroll[3], 1);
}

TEST_F(HelpViewer, ShortPageDoesNotScroll) {
  helpState s = dataFileHelpSet();
  for (int lines : {23, 40}) {
    apply(s, helpAction::lineDown, lines);
    apply(s, helpAction::pageDown, lines);
    EXPECT_EQ(helpScroll[0], 0) << lines << " rows";
  }
  apply(s, helpAction::lineDown, 22);
  EXPECT_EQ(helpScroll[0], 1) << "21 entries scroll by one on 22 rows";
}

TEST_F(HelpViewer, PagesSwitchWithinTheSetAndKeepTheirScroll) {
  helpState s = effectHelpSet();
  apply(s, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 0);
  EXPECT_EQ(redraws, 0);
  apply(s, helpAction::nextPage);
  apply(s, helpAction::lineDown);
  apply(s, helpAction::lineDown);
  for (int i = 0; i < 5; i++) apply(s, helpAction::nextPage);
  EXPECT_EQ(helpCurrentPage, 3);
  apply(s, helpAction::prevPage);
  apply(s, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 1);
  EXPECT_EQ(helpShownScroll(s, 24), 2);
  EXPECT_EQ(apply(s, helpAction::leave), -1);
  EXPECT_EQ(apply(s, helpAction::none), 0);
}

TEST_F(HelpViewer, PositionsCarryOverToTheNextEditor) {
  {
    helpState s = effectHelpSet();
    helpCurrentPage = 2;
    for (int i = 0; i < 12; i++) apply(s, helpAction::lineDown);
  }
  helpState again = effectHelpSet();
  EXPECT_EQ(helpShownPage(again), 2);
  EXPECT_EQ(helpShownScroll(again, 24), 12);
}

TEST_F(HelpViewer, DataSetShowsItsLastPageForAnIndexPastIt) {
  helpState data = dataFileHelpSet();
  helpCurrentPage = 3;
  helpScroll[1] = 100;  // left by the effect set's longer page
  EXPECT_EQ(helpShownPage(data), 1);
  EXPECT_EQ(helpShownScroll(data, 24), helpMaxScroll(32, 24));
  apply(data, helpAction::nextPage);
  EXPECT_EQ(helpShownPage(data), 1);
  apply(data, helpAction::prevPage);
  EXPECT_EQ(helpCurrentPage, 0) << "Left goes to the page before the one shown";
  apply(data, helpAction::nextPage);
  apply(data, helpAction::lineUp);
  EXPECT_EQ(helpScroll[1], helpMaxScroll(32, 24) - 1);
}

}  // namespace
