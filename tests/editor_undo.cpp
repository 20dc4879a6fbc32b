// The undo history: the modified state, undo and redo, the end of the redo
// history at a new edit, and the thinning past 100 snapshots that keeps the
// loaded and the saved state.

#include <gtest/gtest.h>

#include "tests/editorTestBuffer.h"

namespace {

using lines = std::vector<std::string>;

// Each test starts from reset shared state and an editor holding the single line "start", which
// becomes snapshot 0, the loaded and saved state.
class EditorUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEditorShared();
    loadLines(&ed, {"start"});
  }
  // Resetting again keeps shared editor state from leaking into the next test.
  void TearDown() override { resetEditorShared(); }
  // Replaces the text by one line holding n, as one edit.
  void edit(int n) {
    ed.lines = {std::to_string(n)};
    editorPushUndo(&ed);
  }
  // Snapshots hold pointers to lines, hence the dereference; .at throws for a snapshot with no
  // lines.
  std::string textAt(int index) { return *ed.undoList[index].lines.at(0); }

  effectEditor ed{nullptr, nullptr, editorKind::effectSource};
};

TEST_F(EditorUndo, ModifiedFollowsTheSavedSnapshot) {
  EXPECT_FALSE(editorModified(&ed));
  // Modified means the current snapshot is not the saved one, so undoing back to the loaded
  // snapshot reads as unmodified.
  editorInsertText(&ed, "x");
  EXPECT_TRUE(editorModified(&ed));
  editorUndo(&ed);
  EXPECT_FALSE(editorModified(&ed)) << "undoing back to the loaded text is clean";
  editorRedo(&ed);
  EXPECT_TRUE(editorModified(&ed));
}

TEST_F(EditorUndo, UndoAndRedoWalkTheSnapshotsWithTheirMessages) {
  // Column 5 is the end of "start", so the digits append.
  ed.cursorCol = 5;
  editorInsertText(&ed, "1");
  editorInsertText(&ed, "2");
  EXPECT_EQ(editorRedo(&ed).message, "Can't Redo");

  editOutcome out = editorUndo(&ed);
  // The count in the message is the number of snapshots left before the new position.
  EXPECT_EQ(out.message, "Undid action -- 1 items in undo buffer");
  EXPECT_EQ(out.redraw, redrawScope::all);
  EXPECT_EQ(ed.lines, (lines{"start1"}));
  EXPECT_EQ(ed.cursorCol, 6) << "the cursor comes back with the text";
  EXPECT_EQ(editorUndo(&ed).message, "Undid action -- 0 items in undo buffer");
  EXPECT_EQ(ed.lines, (lines{"start"}));
  EXPECT_EQ(editorUndo(&ed).message, "Can't Undo");

  EXPECT_EQ(editorRedo(&ed).message, "Redid action -- 1 items in redo buffer");
  EXPECT_EQ(editorRedo(&ed).message, "Redid action -- 0 items in redo buffer");
  EXPECT_EQ(ed.lines, (lines{"start12"}));
}

TEST_F(EditorUndo, ANewEditEndsTheRedoHistory) {
  edit(1);
  edit(2);
  editorUndo(&ed);
  editorUndo(&ed);
  // At snapshot 0 a new edit drops snapshots 1 and 2, leaving "start" and "3".
  edit(3);
  EXPECT_EQ(ed.undoList.size(), 2u);
  EXPECT_EQ(editorRedo(&ed).message, "Can't Redo");
  editorUndo(&ed);
  EXPECT_EQ(ed.lines, (lines{"start"}));
}

TEST_F(EditorUndo, EditAfterUndoingPastTheSaveStaysModified) {
  edit(1);
  edit(2);
  ed.savedPos = ed.undoPos;  // as editorSave leaves it
  editorUndo(&ed);
  editorUndo(&ed);
  // The saved snapshot 2 goes with the redo history, so savedPos becomes -1 and no state, the
  // loaded one included, counts as unmodified any more.
  edit(3);
  EXPECT_EQ(ed.savedPos, -1);
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(editorModified(&ed));
    editorUndo(&ed);
  }
  editorRedo(&ed);
  EXPECT_TRUE(editorModified(&ed));
}

TEST_F(EditorUndo, ThinningPast100KeepsEveryEvenSnapshot) {
  for (int n = 1; n <= 100; n++) edit(n);
  ASSERT_EQ(ed.undoList.size(), 101u);
  // The 102nd snapshot thins the list to snapshot 0, the 50 even ones from 2 to 100, and the new
  // one: 52.
  edit(101);
  ASSERT_EQ(ed.undoList.size(), 52u);
  EXPECT_EQ(textAt(0), "start");
  for (int i = 1; i <= 50; i++) EXPECT_EQ(textAt(i), std::to_string(2 * i));
  EXPECT_EQ(textAt(51), "101");
  EXPECT_EQ(ed.undoPos, 51);
  EXPECT_EQ(ed.savedPos, 0);
}

struct thinCase {
  int savedAt;      // the snapshot index that was saved before the thinning
  int savedAfter;   // its index afterwards
  size_t count;     // snapshots afterwards, the new one included
};

class EditorUndoThinSaved : public EditorUndo, public ::testing::WithParamInterface<thinCase> {};

TEST_P(EditorUndoThinSaved, KeepsTheSavedSnapshot) {
  const thinCase& c = GetParam();
  for (int n = 1; n <= 100; n++) {
    edit(n);
    // Snapshot index n holds the text n, since index 0 is "start".
    if (n == c.savedAt) ed.savedPos = ed.undoPos;
  }
  edit(101);
  EXPECT_EQ(ed.undoList.size(), c.count);
  ASSERT_EQ(ed.savedPos, c.savedAfter);
  EXPECT_EQ(textAt(ed.savedPos), std::to_string(c.savedAt));
  EXPECT_EQ(textAt(0), "start");
  // Undoing reaches the saved text, which counts as clean.
  while (ed.undoPos > ed.savedPos) editorUndo(&ed);
  EXPECT_EQ(ed.lines, (lines{std::to_string(c.savedAt)}));
  EXPECT_FALSE(editorModified(&ed));
}

// An odd saved snapshot is kept beside the even ones: for 5 the list runs 0, 2, 4, 5, ..., so it
// sits at index 3 and there are 53; for 99 it follows 98 (index 49) at 50.
INSTANTIATE_TEST_SUITE_P(Table, EditorUndoThinSaved,
                         ::testing::Values(thinCase{4, 2, 52},     // even: kept anyway
                                           thinCase{5, 3, 53},     // odd: kept too
                                           thinCase{99, 50, 53},   // odd, the last but one
                                           thinCase{100, 50, 52}));

TEST_F(EditorUndo, LongEditingStaysBoundedAndUndoesToTheLoadedText) {
  for (int n = 1; n <= 1000; n++) {
    // Thinning repeats each time the list passes 101, so it never grows beyond that and index 0
    // keeps the loaded text.
    edit(n);
    ASSERT_LE(ed.undoList.size(), 101u);
  }
  EXPECT_EQ(textAt(0), "start");
  while (ed.undoPos > 0) editorUndo(&ed);
  EXPECT_EQ(ed.lines, (lines{"start"}));
  EXPECT_FALSE(editorModified(&ed));
}

TEST_F(EditorUndo, SnapshotsShareUnchangedLines) {
  lines big;
  for (int i = 0; i < 1000; i++) big.push_back("line " + std::to_string(i));
  effectEditor large(nullptr, nullptr, editorKind::effectSource);
  loadLines(&large, big);
  large.cursorLine = 500;
  editorInsertText(&large, "x");
  const auto& a = large.undoList[0].lines;
  const auto& b = large.undoList[1].lines;
  int shared = 0;
  for (size_t i = 0; i < a.size(); i++) shared += a[i] == b[i];
  EXPECT_EQ(shared, 999);
  EXPECT_EQ(*b[500], "xline 500");
  EXPECT_EQ(*a[500], "line 500");
}

}  // namespace
