// Edit operations of the editor buffer: typed text, Enter, Backspace,
// Delete, cut, copy and paste, against the text and cursor they must leave.

#include <gtest/gtest.h>

#include "tests/editorTestBuffer.h"

namespace {

using lines = std::vector<std::string>;

// Each value maps to one editor call in run; tab is only the insertion of four spaces.
enum class op { type, tab, enter, backspace, del, cut, copy, paste };

struct editCase {
  const char* name;
  lines before;
  int line, col;
  int sel[4];  // anchor line, col, end line, col; {-1} for none
  // Copied into the global overwriteMode before the operation runs.
  bool overwrite;
  // Copied into the global editorClipboard, so paste cases read it and cut and copy cases show
  // whether they replaced it.
  lines clipboard;
  op what;
  lines after;
  int cursorLine, cursorCol;
  // Whether the call reports a change; when true the test also expects exactly one new undo
  // snapshot and a modified editor.
  bool changed;
  const char* message;
};

const editCase kCases[] = {
    {"TypeInsertsAtCursor", {"abc"}, 0, 1, {-1}, false, {}, op::type, {"axbc"}, 0, 2, true, ""},
    {"TypeOverwritesOne", {"abc"}, 0, 1, {-1}, true, {}, op::type, {"axc"}, 0, 2, true, ""},
    {"OverwriteAtLineEndAppends", {"abc"}, 0, 3, {-1}, true, {}, op::type, {"abcx"}, 0, 4, true, ""},
    {"TabIsFourSpaces", {"ab"}, 0, 1, {-1}, false, {}, op::tab, {"a    b"}, 0, 5, true, ""},
    {"OverwriteTabReplacesUpToFour", {"abcdefg"}, 0, 1, {-1}, true, {}, op::tab, {"a    fg"}, 0, 5, true, ""},
    {"TypeIntoEmptyBufferMakesLine0", {}, 0, 0, {-1}, false, {}, op::type, {"x"}, 0, 1, true, ""},
    {"TypeReplacesSelection", {"hello world"}, 0, 3, {0, 0, 0, 6}, false, {}, op::type, {"xworld"}, 0, 1, true, ""},
    {"EnterSplitsLine", {"abcd"}, 0, 2, {-1}, false, {}, op::enter, {"ab", "cd"}, 1, 0, true, ""},
    {"EnterAtEndInsertsEmptyLine", {"ab", "cd"}, 0, 2, {-1}, false, {}, op::enter, {"ab", "", "cd"}, 1, 0, true, ""},
    {"OverwriteEnterOnLastLineAppends", {"ab"}, 0, 1, {-1}, true, {}, op::enter, {"ab", ""}, 1, 0, true, ""},
    {"OverwriteEnterOnlyMoves", {"ab", "cd"}, 0, 1, {-1}, true, {}, op::enter, {"ab", "cd"}, 1, 0, true, ""},
    {"EnterReplacesSelection", {"abcdef"}, 0, 0, {0, 1, 0, 3}, false, {}, op::enter, {"a", "def"}, 1, 0, true, ""},
    {"BackspaceInLine", {"abc"}, 0, 2, {-1}, false, {}, op::backspace, {"ac"}, 0, 1, true, ""},
    {"BackspaceJoinsWithPrevious", {"ab", "cd"}, 1, 0, {-1}, false, {}, op::backspace, {"abcd"}, 0, 2, true, ""},
    {"BackspaceAtStartDoesNothing", {"ab"}, 0, 0, {-1}, false, {}, op::backspace, {"ab"}, 0, 0, false, ""},
    {"BackspaceDeletesSelection", {"abcdef"}, 0, 0, {0, 4, 0, 1}, false, {}, op::backspace, {"aef"}, 0, 1, true, ""},
    {"DeleteUnderCursor", {"abc"}, 0, 1, {-1}, false, {}, op::del, {"ac"}, 0, 1, true, ""},
    {"DeleteAtEndJoinsNext", {"ab", "cd"}, 0, 2, {-1}, false, {}, op::del, {"abcd"}, 0, 2, true, ""},
    {"DeletePastEndJoinsAtTheEnd", {"ab", "cd"}, 0, 7, {-1}, false, {}, op::del, {"abcd"}, 0, 2, true, ""},
    {"DeleteAtEndOfLastDoesNothing", {"ab", "cd"}, 1, 2, {-1}, false, {}, op::del, {"ab", "cd"}, 1, 2, false, ""},
    {"CutWholeLinesRemovesThem", {"l0", "l1", "two", "three", "four", "l5"}, 0, 0, {2, 0, 4, 4}, false, {},
     op::cut, {"l0", "l1", "l5"}, 2, 0, true, "Cut 14 bytes"},
    {"CutAcrossLinesJoinsTheRests", {"zero", "abcdef", "ghijk"}, 0, 0, {1, 3, 2, 2}, false, {}, op::cut,
     {"zero", "abcijk"}, 1, 3, true, "Cut 6 bytes"},
    {"CutBackwardsSelectionIsTheSame", {"zero", "abcdef", "ghijk"}, 0, 0, {2, 2, 1, 3}, false, {}, op::cut,
     {"zero", "abcijk"}, 1, 3, true, "Cut 6 bytes"},
    {"CutFromPastLineEndJoins", {"ab", "cd"}, 0, 0, {0, 10, 1, 1}, false, {}, op::cut, {"abd"}, 0, 2, true,
     "Cut 2 bytes"},
    {"CutFromEmptyLineRemovesIt", {"x", "", "mid", "tail"}, 0, 0, {1, 0, 3, 2}, false, {}, op::cut,
     {"x", "il"}, 1, 0, true, "Cut 7 bytes"},
    {"CutEmptySelection", {"abc"}, 0, 0, {0, 1, 0, 1}, false, {"kept"}, op::cut, {"abc"}, 0, 0, false,
     "No selection"},
    {"CopyPartOfLine", {"abcdefg"}, 0, 0, {0, 2, 0, 5}, false, {}, op::copy, {"abcdefg"}, 0, 0, false,
     "Copied 3 bytes"},
    {"CopyThreeWholeLines", {"aaaa", "bbbb", "cccc"}, 0, 0, {0, 0, 2, 4}, false, {}, op::copy,
     {"aaaa", "bbbb", "cccc"}, 0, 0, false, "Copied 14 bytes"},
    {"PasteThreeLinesMidLine", {"abcdef"}, 0, 2, {-1}, false, {"C0", "C1", "C2"}, op::paste,
     {"abC0", "C1", "C2cdef"}, 2, 2, true, "Pasted"},
    {"PasteOneLine", {"abcd"}, 0, 2, {-1}, false, {"XY"}, op::paste, {"abXYcd"}, 0, 4, true, "Pasted"},
    {"PasteTwoLinesAtEnd", {"ab"}, 0, 2, {-1}, false, {"X", ""}, op::paste, {"abX", ""}, 1, 0, true, "Pasted"},
    {"PasteIntoEmptyBuffer", {}, 0, 0, {-1}, false, {"a", "b"}, op::paste, {"a", "b"}, 1, 1, true, "Pasted"},
    {"PasteReplacesSelection", {"abcdef"}, 0, 0, {0, 1, 0, 5}, false, {"X"}, op::paste, {"aXf"}, 0, 2, true,
     "Pasted"},
    {"PasteEmptyClipboard", {"ab"}, 0, 1, {-1}, false, {}, op::paste, {"ab"}, 0, 1, false, "Clipboard empty"},
    {"PasteClampsCursorLine", {"ab"}, 5, 1, {-1}, false, {"X"}, op::paste, {"aXb"}, 0, 2, true, "Pasted"},
};

// overwriteMode and editorClipboard are globals that each case sets, so they are reset on both
// sides of every case.
class EditorEdits : public ::testing::TestWithParam<editCase> {
 protected:
  void SetUp() override { resetEditorShared(); }
  void TearDown() override { resetEditorShared(); }
};

// Type cases always insert a single "x", whatever text the table shows.
editOutcome run(effectEditor* ed, op what) {
  switch (what) {
    case op::type: return editorInsertText(ed, "x");
    case op::tab: return editorInsertText(ed, "    ");
    case op::enter: return editorEnter(ed);
    case op::backspace: return editorBackspace(ed);
    case op::del: return editorDeleteChar(ed);
    case op::cut: return editorCut(ed);
    case op::copy: return editorCopy(ed);
    case op::paste: return editorPaste(ed);
  }
  // Only reached for a value outside the enum; a default outcome keeps every path returning.
  return {};
}

TEST_P(EditorEdits, LeavesTextCursorAndHistory) {
  const editCase& c = GetParam();
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  // loadLines leaves one clean snapshot, so an editor the operation didn't change still has an
  // undo list of one.
  loadLines(&ed, c.before);
  ed.cursorLine = c.line;
  ed.cursorCol = c.col;
  // A negative first entry means no selection; otherwise the case starts with selecting set.
  if (c.sel[0] >= 0) selectRange(&ed, c.sel[0], c.sel[1], c.sel[2], c.sel[3]);
  overwriteMode = c.overwrite;
  editorClipboard = c.clipboard;

  editOutcome out = run(&ed, c.what);

  EXPECT_EQ(ed.lines, c.after);
  EXPECT_EQ(ed.cursorLine, c.cursorLine);
  EXPECT_EQ(ed.cursorCol, c.cursorCol);
  EXPECT_EQ(out.message, c.message);
  EXPECT_EQ(out.changed, c.changed);
  EXPECT_EQ(ed.selecting, 0) << "every edit ends the selection";
  // A change is exactly one new snapshot, holding the new text.
  ASSERT_EQ(ed.undoList.size(), c.changed ? 2u : 1u);
  // The current snapshot must match the text left behind, whether or not the edit changed
  // anything.
  EXPECT_EQ(snapshotText(ed.undoList[ed.undoPos]), c.after);
  // loadLines marked its snapshot as saved, so the editor reads as modified exactly when the edit
  // pushed a new one.
  EXPECT_EQ(editorModified(&ed), c.changed);
}

// Names each instance after its case, so a failing row is reported by name.
INSTANTIATE_TEST_SUITE_P(Table, EditorEdits, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The copied range (0,6) to (2,4) is "line", a break, "middle", a break and "last": 4+1+6+1+4 = 16
// bytes, kept as one clipboard entry per line part.
TEST(EditorClipboard, CopyTakesEachLinePartAndPasteKeepsIt) {
  resetEditorShared();
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  loadLines(&ed, {"first line", "middle", "last line"});
  selectRange(&ed, 0, 6, 2, 4);
  EXPECT_EQ(editorCopy(&ed).message, "Copied 16 bytes");
  EXPECT_EQ(editorClipboard, (lines{"line", "middle", "last"}));
  EXPECT_EQ(ed.lines.size(), 3u) << "copy leaves the text";

  // The clipboard outlives the editor and survives pasting.
  effectEditor other(nullptr, nullptr, editorKind::dataFile);
  loadLines(&other, {"<>"});
  other.cursorCol = 1;
  // The first paste splits "<>" at column 1 into "<line", "middle", "last>" and leaves the cursor
  // after "last"; the second paste lands there, giving "lastline" and pushing ">" onto the new
  // last line.
  editorPaste(&other);
  editorPaste(&other);
  EXPECT_EQ(other.lines, (lines{"<line", "middle", "lastline", "middle", "last>"}));
  EXPECT_EQ(editorClipboard.size(), 3u);
  resetEditorShared();
}

// With no selection at all, cut and copy return an empty message, unlike CutEmptySelection, where
// a zero-width selection says "No selection".
TEST(EditorClipboard, CopyAndCutNeedASelection) {
  resetEditorShared();
  editorClipboard = {"kept"};
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  loadLines(&ed, {"abc"});
  EXPECT_EQ(editorCopy(&ed).message, "");
  EXPECT_EQ(editorCut(&ed).message, "");
  EXPECT_EQ(editorClipboard, (lines{"kept"}));
  EXPECT_EQ(ed.lines, (lines{"abc"}));
  resetEditorShared();
}

TEST(EditorSelection, SelectAllCoversTheText) {
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  loadLines(&ed, {"one", "two", "three"});
  editorSelectAll(&ed);
  textRange r = editorSelectionRange(&ed);
  EXPECT_EQ(r.startLine, 0);
  EXPECT_EQ(r.startCol, 0);
  EXPECT_EQ(r.endLine, 2);
  EXPECT_EQ(r.endCol, 5);
  editorDeleteSelection(&ed);
  EXPECT_TRUE(ed.lines.empty());
  EXPECT_EQ(ed.selecting, 0);
  editorInsertText(&ed, "x");
  EXPECT_EQ(ed.lines, (lines{"x"}));
}

// Selections are put in position order, so either end may be the anchor.
TEST(EditorSelection, OrderOnOneLineTakesTheSmallerColumnFirst) {
  effectEditor ed(nullptr, nullptr, editorKind::effectSource);
  loadLines(&ed, {"abcdef", "gh"});
  selectRange(&ed, 0, 5, 0, 2);
  textRange r = editorSelectionRange(&ed);
  EXPECT_EQ(r.startCol, 2);
  EXPECT_EQ(r.endCol, 5);
  selectRange(&ed, 1, 9, 0, 3);  // columns past the end count as the end
  // Here column 9 of "gh" counts as column 2, and the later line becomes the end of the range.
  r = editorSelectionRange(&ed);
  EXPECT_EQ(r.startLine, 0);
  EXPECT_EQ(r.startCol, 3);
  EXPECT_EQ(r.endLine, 1);
  EXPECT_EQ(r.endCol, 2);
}

}  // namespace
