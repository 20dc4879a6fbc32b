// The add-effect browser on an in-memory terminal: layout and attributes,
// moving, directories, adding at a position and bypassed, creating from the
// template, removing a file, the lock words and paging.
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/effectLoad.h"
#include "effects/uiMode.h"
#include "tests/browseFixture.h"

namespace {

using browseTest::cells;
using browseTest::screenFixture;
namespace fs = std::filesystem;


class AddEffectBrowser : public screenFixture {
 protected:
  void SetUp() override {
    screenFixture::SetUp();
    writeEffect("gain", "Gain");
    writeEffect("echo", "Echo");
    writeEffect("mod/chorus", "Chorus");
    fs::create_directories(root / "effects" / "util");
    writeEffect(".hidden", "Hidden");
  }
};

TEST_F(AddEffectBrowser, TwoColumnsWithHighlightPromptAndFooter) {
  type("a");
  EXPECT_EQ(host.uiMode, modeAddEffect);
  EXPECT_EQ(screen.textAt(0), "Browsing effects: /");
  EXPECT_EQ(pairOf(screen.attrAt(0, 79)), 6);  // the header is a bar across the row
  EXPECT_EQ(screen.textAt(1, 0), cells({"[mod/]", "[util/]"}));
  EXPECT_EQ(screen.textAt(2, 0), cells({"echo", "gain"}));
  EXPECT_EQ(screen.attrAt(1, 0), attrPair(2) | kAttrBold);  // highlighted directory
  EXPECT_EQ(screen.attrAt(1, 40), kAttrBold);                // other directories
  EXPECT_EQ(screen.attrAt(2, 0), kAttrPlain);                // files
  EXPECT_EQ(screen.textAt(22), "Navigate to: mod/");
  EXPECT_EQ(pairOf(screen.attrAt(22, 70)), 2);
  EXPECT_EQ(screen.textAt(23), "(append :b to bypass, :n to specify position, or prepend + to create new)");
  EXPECT_EQ(pairOf(screen.attrAt(23, 0)), 1);

  press(keyDown);  // by a whole row: two entries
  EXPECT_EQ(screen.textAt(22), "Add effect: echo");
  EXPECT_EQ(screen.attrAt(2, 0), attrPair(2));
  EXPECT_EQ(screen.attrAt(1, 0), kAttrBold);
  press(keyRight);
  EXPECT_EQ(screen.textAt(22), "Add effect: gain");
  press(keyDown);  // nothing below: the highlight stays
  EXPECT_EQ(host.ui->effectBrowseCursor, 3);
  press(keyHome);
  EXPECT_EQ(host.ui->effectBrowseCursor, 0);
  press(keyEnd);
  EXPECT_EQ(host.ui->effectBrowseCursor, 3);
}

TEST_F(AddEffectBrowser, DirectoriesParentAndTheKeptPlace) {
  type("A\r");  // Enter on the highlighted "mod/"
  EXPECT_EQ(screen.textAt(0), "Browsing effects: /mod/");
  EXPECT_EQ(screen.textAt(1), cells({"[<parent>/]", "chorus"}));
  EXPECT_EQ(screen.textAt(22), "Navigate to: ../");
  press(keyRight);
  EXPECT_EQ(screen.textAt(22), "Add effect: chorus");
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(queueNames(), "mod/chorus");
  EXPECT_EQ(host.selectedEffect, 0);
  // Insert opens the browser where it was left.
  press(keyInsert);
  EXPECT_EQ(screen.textAt(0), "Browsing effects: /mod/");
  EXPECT_EQ(screen.textAt(22), "Add effect: chorus");
  press(keyLeft);
  type("\r");
  EXPECT_EQ(screen.textAt(0), "Browsing effects: /");
  EXPECT_EQ(host.ui->effectBrowsePath, "");
}

TEST_F(AddEffectBrowser, PositionAndBypassOptions) {
  for (int i = 0; i < 5; i++) addEffect("gain");
  host.selectedEffect = 3;
  type("a");
  press(keyDown);  // echo
  type(":b");      // ":" keeps the offered name
  EXPECT_EQ(screen.textAt(22), "Add effect: echo:b");
  type("\r");
  EXPECT_EQ(queueNames(), "gain gain gain echo:b gain gain");  // at the selected effect
  EXPECT_EQ(host.selectedEffect, 3);
  type("aecho:2\r");  // typing replaces the offered name
  EXPECT_EQ(queueNames(), "gain echo gain gain echo:b gain gain");
  EXPECT_EQ(host.selectedEffect, 1);
  type("aecho:9:B\r");
  EXPECT_EQ(queueNames(), "gain echo gain gain echo:b gain gain echo:b");
  EXPECT_EQ(host.selectedEffect, 7);
}

TEST_F(AddEffectBrowser, PlusCreatesANewEffectFromTheTemplate) {
  type("a+");
  EXPECT_EQ(screen.textAt(22), "Navigate to: +");  // the label waits for the next full drawing
  type("fresh");
  EXPECT_EQ(screen.textAt(22), "Navigate to: +fresh");
  type("\r");
  EXPECT_EQ(readFile(root / "effects" / "fresh"), kNewEffectTemplate);
  EXPECT_EQ(queueNames(), "fresh");
  type("a");
  EXPECT_EQ(screen.textAt(2), cells({"echo", "fresh"}));
  press(keyDown);
  press(ctrlKey('N'));
  EXPECT_EQ(screen.textAt(22), "Add effect: +");
  press(ctrlKey('L'));  // a full drawing offers the highlighted name again
  EXPECT_EQ(screen.textAt(22), "Add effect: echo");
}

TEST_F(AddEffectBrowser, FailuresLockWordsAndEscape) {
  type("anosuch\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21), "File not found loading effect 'nosuch'");
  type("aZORVK\r");
  EXPECT_EQ(host.noQuit, 1);
  EXPECT_EQ(screen.textAt(21), "I AM STUCK IN HERE NOW!");
  type("aZORVK\r");
  EXPECT_EQ(host.noQuit, 0);
  EXPECT_EQ(screen.textAt(21), "I MAY QUIT NOW!");
  type("aMELTH\r");
  EXPECT_EQ(host.noWriteout, 1);
  EXPECT_EQ(screen.textAt(21), "I MAY NOT WRITE OUT LOVE!");
  type("aMELTH:b\r");
  EXPECT_EQ(host.noWriteout, 0);
  EXPECT_EQ(screen.textAt(21), "I MAY SAVE MY LOVE NOW!");
  type("azorvk\r");  // the words are compared with case
  EXPECT_EQ(host.noQuit, 0);
  type("a");
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21), "Add canceled with ESC");
  EXPECT_TRUE(host.queue.empty());
}

TEST_F(AddEffectBrowser, RemovingAnEffectFileAsksFirst) {
  type("a");
  press(keyDown);  // echo
  press(ctrlKey('D'));
  EXPECT_EQ(host.uiMode, modeRemoveEffectFile);
  EXPECT_EQ(screen.textAt(22), "Remove effect (y/N)?");
  press(keyDown);  // not an answer
  EXPECT_EQ(host.uiMode, modeRemoveEffectFile);
  type("n");
  EXPECT_EQ(host.uiMode, modeAddEffect);
  EXPECT_TRUE(fs::exists(root / "effects" / "echo"));
  press(keyDelete);
  press(ctrlKey('L'));  // redraws the browser and the question
  EXPECT_EQ(screen.textAt(22), "Remove effect (y/N)?");
  type("Y");
  EXPECT_FALSE(fs::exists(root / "effects" / "echo"));
  EXPECT_EQ(screen.textAt(2), "gain");
  // A directory, a create request and an empty line name nothing to remove.
  press(keyHome);
  press(keyDelete);
  type("+");
  press(ctrlKey('D'));
  EXPECT_EQ(host.uiMode, modeAddEffect);
  // A typed name is what goes, not the highlighted entry.
  press(keyEnd);
  type("mod/chorus");
  press(ctrlKey('D'));
  type("y");
  EXPECT_FALSE(fs::exists(root / "effects" / "mod" / "chorus"));
  EXPECT_TRUE(fs::exists(root / "effects" / "gain"));
}

TEST_F(AddEffectBrowser, PagingAndScrollingAtTwoSizes) {
  for (int i = 0; i < 60; i++) writeEffect("f" + std::to_string(100 + i), "F");
  type("a");  // 64 entries in two columns, 21 rows shown
  EXPECT_EQ(screen.textAt(21), cells({"f137", "f138"}));
  press(keyPageDown);
  EXPECT_EQ(host.ui->effectBrowseCursor, 42);
  EXPECT_EQ(host.ui->effectBrowseTop, 1);
  EXPECT_EQ(screen.textAt(0), "Browsing effects: /");
  EXPECT_EQ(screen.textAt(21), cells({"f139", "f140"}));
  EXPECT_EQ(screen.attrAt(21, 0), attrPair(2));
  press(keyEnd);
  EXPECT_EQ(host.ui->effectBrowseTop, 11);
  EXPECT_EQ(screen.textAt(21), cells({"f159", "gain"}));
  press(keyPageUp);
  EXPECT_EQ(host.ui->effectBrowseCursor, 21);
  press(keyHome);
  EXPECT_EQ(host.ui->effectBrowseTop, 0);

  press(keyEnd);
  screen.resize(40, 120);
  press(keyResize);  // everything fits now: nothing stays hidden above
  EXPECT_EQ(host.ui->effectBrowseTop, 0);
  EXPECT_EQ(screen.textAt(1), cells({"[mod/]", "[util/]", "echo"}));
  EXPECT_EQ(screen.textAt(21), cells({"f157", "f158", "f159"}));
  EXPECT_EQ(screen.textAt(22), "gain");
  press(keyHome);
  press(keyDown);  // three columns now
  EXPECT_EQ(host.ui->effectBrowseCursor, 3);
  EXPECT_EQ(screen.textAt(38), "Add effect: f100");
}

}  // namespace
