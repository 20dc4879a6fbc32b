// The editor screen on an in-memory terminal: layout, colours, the status
// text, movement and scrolling, find, symbol lookup, the prompts and help.

#include "tests/editorScreenFixture.h"

#include "editor/effectEditing.h"
#include "editor/helpView.h"

namespace {

// Opens the effect editor the way the main screen does, through key presses, so each test can read
// the drawn terminal rows and attributes afterwards.
class EditorScreen : public EditorScreenTest {
 protected:
  // Pressing E on the main screen must switch the host into editor mode and leave an editor
  // behind; a failed ASSERT returns from this helper only, so the calling test still goes on.
  void open() {
    key('E');
    ASSERT_EQ(host.uiMode, modeEffectEditor);
    ASSERT_NE(ed(), nullptr);
  }
  // An editor on a file of the given text, opened as the main screen does.
  void openText(const std::string& text) {
    // Replacing the gain file before open() makes the editor load the given text instead of kGain.
    writeFile(host.effectsDir + "/gain", text);
    open();
  }
};

TEST_F(EditorScreen, OpensWithTitleTextKeysAndStatus) {
  open();
  EXPECT_EQ(row(0), "Editing effect: " + host.effectsDir + "/gain");
  EXPECT_EQ(screen.attrAt(0, 0), attrPair(6) | kAttrBold);
  EXPECT_EQ(row(1), "desc:Test gain");
  EXPECT_EQ(row(9), "spl1 *= g;");
  EXPECT_EQ(row(10), "");
  EXPECT_EQ(message(), "");
  const std::string keys = screen.rowText(bottom());
  // Only the hot-key letters of the key bar are bold; the rest keeps plain colour pair 1, as the
  // checks at columns 6, 8, 40 and 41 show.
  EXPECT_EQ(keys.substr(0, 48), "KEYS: F1(Help) Ctrl+Save Ctrl+Quit Ctrl+sElect  ");
  EXPECT_EQ(screen.attrAt(bottom(), 0), attrPair(1));
  EXPECT_EQ(screen.attrAt(bottom(), 6), attrPair(1) | kAttrBold);   // F1
  EXPECT_EQ(screen.attrAt(bottom(), 8), attrPair(1));               // (Help)
  EXPECT_EQ(screen.attrAt(bottom(), 40), attrPair(1));               // s of sElect
  EXPECT_EQ(screen.attrAt(bottom(), 41), attrPair(1) | kAttrBold);  // E of sElect
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/9, Col 0 [INS]");
  EXPECT_EQ(screen.attrAt(bottom(), 79), attrPair(1));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorCol(), 0);
}

TEST_F(EditorScreen, MissingFileSaysCreatingNewFile) {
  // A name with no file behind it still opens an editor, with zero lines.
  fx->name = "nowhere";
  open();
  EXPECT_EQ(message(), "Creating new file");
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/0, Col 0 [INS]");
}

TEST_F(EditorScreen, LongPathShowsItsEnd) {
  const std::string dir = host.effectsDir + "/" + std::string(70, 'd');
  std::filesystem::create_directories(dir);
  writeFile(dir + "/gain2", kGain);
  fx->name = std::string(70, 'd') + "/gain2";
  open();
  const std::string path = ed()->path;
  // The title keeps only the last 80 - 16 - 5 = 59 characters of the path after "...", so the row
  // is 16 + 3 + 59 = 78 characters wide.
  EXPECT_EQ(row(0), "Editing effect: ..." + path.substr(path.size() - (80 - 16 - 5)));
  EXPECT_EQ(row(0).size(), 78u);
}

// One syntax-colour case: a line drawn alone and its expected bold pattern; a nonzero dataMode
// picks a data-file editor.
struct colourCase {
  int dataMode;
  std::string line;
  std::string boldMask;  // 'b' for bold cells, '.' for plain
};

TEST_F(EditorScreen, SyntaxColoursEachTokenClass) {
  // In the slider line "slider1:" is bold and after it only the punctuation < , > is, leaving the
  // digits and the name G plain; in the data-file cases the text from ';' or '#' on is plain.
  const colourCase cases[] = {
      {0, "@init", "bbbbb"},
      {0, "@sample x", "bbbbbbb.."},
      {0, "@initial", "........"},         // not a keyword: followed by a letter
      {0, "desc:gain", "bbbbb...."},
      {0, "slider1:0<0,1>G", "bbbbbbbb.b.b.b."},
      {0, "x=buf[i]+1;", ".b...b.bb.b"},
      {0, "a?b:c!d", ".b.b.b."},
      {0, "// c", "bb.."},
      {1, "1, 2 ; note", "bbbbb......"},
      {1, "x1F#hex", "bbb...."},
      {1, "a=2", "bbb"},
  };
  for (const colourCase& c : cases) {
    // Each case gets a fresh editor whose single line is drawn over row 1, so the previous case's
    // cells are overwritten before the mask is read.
    effectEditor e(fx, &host, c.dataMode ? editorKind::dataFile : editorKind::effectSource);
    e.lines = {c.line};
    editorDraw(&e, redrawScope::all);
    std::string mask;
    // Only the bold bit of each cell is read, so colour pairs do not affect the mask.
    for (size_t i = 0; i < c.line.size(); i++) mask += screen.attrAt(1, static_cast<int>(i)) & kAttrBold ? 'b' : '.';
    EXPECT_EQ(mask, c.boldMask) << c.line;
    EXPECT_EQ(row(1), c.line);
  }
}

TEST_F(EditorScreen, SelectionIsHighlightedWithoutSyntaxColours) {
  openText("abc=1;\n\nxyz\n");
  key(keyRight);
  key(ctrlKey('E'));
  key(keyDown);
  key(keyDown);
  EXPECT_EQ(screen.textAt(bottom()).substr(0, 39), "SELECTING - ESC-cancel, Ctrl+C,X,V, etc");
  EXPECT_EQ(screen.attrAt(1, 0), kAttrPlain);
  for (int c = 1; c < 6; c++) EXPECT_EQ(screen.attrAt(1, c), attrPair(2)) << c;  // no bold '=' or ';'
  EXPECT_EQ(screen.attrAt(2, 0), attrPair(2)) << "an empty line inside shows one blank";
  EXPECT_EQ(screen.attrAt(3, 0), attrPair(2));
  // The selection end is exclusive: column 1 of "xyz" is already outside it.
  EXPECT_EQ(screen.attrAt(3, 1), kAttrPlain);
  key(ctrlKey('C'));
  EXPECT_EQ(message(), "Copied 8 bytes");
  EXPECT_EQ(editorClipboard, (std::vector<std::string>{"bc=1;", "", "x"}));
  // Copying ends the selection, so the normal drawing with bold operators returns.
  EXPECT_EQ(screen.attrAt(1, 1), kAttrPlain);
  EXPECT_EQ(screen.attrAt(1, 3), kAttrBold) << "syntax colours come back";
  EXPECT_EQ(screen.textAt(bottom()).substr(0, 5), "KEYS:");
}

TEST_F(EditorScreen, ShiftedMovesSelect) {
  openText("abcdef\nghi\n");
  key(keyRight);
  key(keyShiftRight);
  key(keyShiftRight);
  key(keyShiftDown);
  EXPECT_EQ(ed()->selecting, 1);
  key(ctrlKey('C'));
  EXPECT_EQ(message(), "Copied 9 bytes");
  EXPECT_EQ(editorClipboard, (std::vector<std::string>{"bcdef", "ghi"}));
}

TEST_F(EditorScreen, StatusShowsModeMarks) {
  open();
  // Insert switches to overwrite and Ctrl+R adds the -R mark; typing later adds the trailing M for
  // modified.
  key(keyInsert);
  key(ctrlKey('R'));
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/9, Col 0 [OVR-R]");
  key(keyDown);
  key(keyEnd);
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 2/9, Col 20 [OVR-R]");
  key(ctrlKey('R'));
  type("x");
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 2/9, Col 21 [OVR]M");
  key(ctrlKey('Z'));
  EXPECT_EQ(message(), "Undid action -- 0 items in undo buffer");
  // Undo restores the cursor stored with the loaded snapshot, not the one before the keystroke,
  // and leaves overwrite mode on.
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/9, Col 0 [OVR]") << "the loaded snapshot's cursor";
}

TEST_F(EditorScreen, VerticalMovesKeepTheWantedColumn) {
  openText(std::string(40, 'a') + "\nshort\n" + std::string(50, 'b') + "\n");
  // End on the 40-character line asks for column 40; the five-character line clamps it to 5, but
  // the next, longer line gives 40 back.
  key(keyEnd);
  key(keyDown);
  EXPECT_EQ(ed()->cursorCol, 5);
  key(keyDown);
  EXPECT_EQ(ed()->cursorCol, 40);
  key(keyUp);
  key(keyLeft);
  EXPECT_EQ(ed()->cursorCol, 4);
  key(keyDown);
  EXPECT_EQ(ed()->cursorCol, 4) << "a left move forgets the wanted column";
}

TEST_F(EditorScreen, PageDownAndUpScrollByTheScreen) {
  std::string text;
  for (int i = 0; i < 50; i++) text += "line " + std::to_string(i) + "\n";
  openText(text);
  // With 21 text rows (LINES - 3), the first PageDown only moves to the last visible line, 20; the
  // next scrolls by 21, to top 21 and cursor 41.
  key(keyPageDown);
  EXPECT_EQ(ed()->cursorLine, 20) << "first to the last visible line";
  EXPECT_EQ(ed()->topLine, 0);
  key(keyPageDown);
  EXPECT_EQ(ed()->topLine, 21) << "then a whole page of LINES - 3";
  EXPECT_EQ(ed()->cursorLine, 41);
  EXPECT_EQ(row(1), "line 21");
  EXPECT_EQ(screen.cursorRow(), 21);
  key(keyPageDown);
  // A third PageDown would reach 62 but stops at the last line, 49.
  EXPECT_EQ(ed()->cursorLine, 49) << "stops at the last line";
  // PageUp mirrors it: first to the top visible line, then 21 lines up, clamped at 0, with the top
  // following the cursor.
  key(keyPageUp);
  EXPECT_EQ(ed()->cursorLine, ed()->topLine);
  const int top = ed()->topLine;
  key(keyPageUp);
  EXPECT_EQ(ed()->cursorLine, std::max(0, top - 21));
  EXPECT_EQ(ed()->topLine, ed()->cursorLine);
}

TEST_F(EditorScreen, LongLinesScrollSideways) {
  openText(std::string(100, 'x') + "END\nshort\n");
  // End puts the cursor at column 103; hscroll becomes 103 - 80 + 1 = 24, so the cursor sits in
  // screen column 79 and row 1 shows characters 24 to 102.
  key(keyEnd);
  EXPECT_EQ(ed()->hscroll, 103 - 80 + 1);
  EXPECT_EQ(row(1), std::string(76, 'x') + "END");
  EXPECT_EQ(row(2), "") << "short lines vanish left of the view";
  EXPECT_EQ(screen.cursorCol(), 79);
  key(keyHome);
  EXPECT_EQ(ed()->hscroll, 0);
  EXPECT_EQ(row(2), "short");
}

TEST_F(EditorScreen, FindAndFindNext) {
  openText("alpha beta\nGAMMA delta\nbeta\nend beta\n");
  key(ctrlKey('F'));
  EXPECT_EQ(row(bottom()), "Find string (ESC to cancel):");
  type("beta\r");
  EXPECT_EQ(message(), "Found 'beta'");
  EXPECT_EQ(ed()->cursorLine, 0);
  EXPECT_EQ(ed()->cursorCol, 6);
  key(ctrlKey('G'));
  EXPECT_EQ(ed()->cursorLine, 2) << "a line that is the search string";
  key(ctrlKey('G'));
  EXPECT_EQ(ed()->cursorLine, 3) << "at the very end of a line";
  EXPECT_EQ(ed()->cursorCol, 4);
  key(ctrlKey('G'));
  EXPECT_EQ(message(), "Found (wrapped) 'beta'");
  EXPECT_EQ(ed()->cursorLine, 0);

  // Ctrl+F offers the last string for editing with Backspace, while typing a character starts a
  // new string.
  key(ctrlKey('F'));
  EXPECT_EQ(row(bottom()), "Find string (ESC to cancel): beta");
  key(keyBackspace);
  EXPECT_EQ(row(bottom()), "Find string (ESC to cancel): bet") << "Backspace edits the old string";
  key(keyEsc);
  EXPECT_EQ(message(), "Find cancelled.");
  key(ctrlKey('F'));
  type("gamma\r");
  EXPECT_EQ(findString, "gamma") << "typing replaces the old string";
  // "gamma" is found on "GAMMA delta", so the search ignores letter case.
  EXPECT_EQ(ed()->cursorLine, 1);
  EXPECT_EQ(message(), "Found 'gamma'");

  key(ctrlKey('F'));
  type("zzz\r");
  EXPECT_EQ(message(), "String 'zzz' not found");
}

TEST_F(EditorScreen, FindWrapsOnlyWhenNotAtTheStart) {
  openText("beta here\nno\n");
  findString = "beta";
  key(ctrlKey('G'));
  EXPECT_EQ(message(), "String 'beta' not found") << "from line 0, column 0 nothing wraps";
  key(keyRight);
  key(ctrlKey('G'));
  EXPECT_EQ(message(), "Found (wrapped) 'beta'") << "only before the cursor on its line";
  findString.clear();
  key(ctrlKey('G'));
  EXPECT_EQ(message(), "No search string");
}

TEST_F(EditorScreen, SymbolLookup) {
  // Column 14 is the digit 2 of "12abc" yet reports 'abc'; column 22 on the number 42 and column 3
  // on a space are rejected.
  openText("y = sin(x) + 12abc + 42 + inits;\n");
  struct lookup {
    int col;
    std::string message;
  } cases[] = {
      {0, "'y' = 0.000000"},
      {5, "'sin' is a function that requires 1 parameters"},
      {14, "'abc' = 0.000000"},
      {22, "Use this on a valid symbol name"},
      {3, "Use this on a valid symbol name"},
      {27, "'inits' = 1.000000"},
  };
  *vmGetVariable(fx->vm, "inits") = 1;
  for (const lookup& c : cases) {
    ed()->cursorCol = c.col;
    key(ctrlKey('K'));
    EXPECT_EQ(message(), c.message) << "column " << c.col;
  }
}

TEST_F(EditorScreen, QuitPromptWithUnsavedChanges) {
  open();
  type("x");
  key(ctrlKey('Q'));
  EXPECT_EQ(row(bottom()), "Effect modified: Save (y/n/C)?");
  // Esc and the arrow keys are ignored at this question; only C goes back to editing.
  key(keyEsc);
  key(keyUp);
  EXPECT_EQ(ed()->promptState, editorPrompt::savePrompt) << "ESC and arrows do nothing here";
  key('C');
  EXPECT_EQ(ed()->promptState, editorPrompt::editing);
  EXPECT_EQ(screen.textAt(bottom()).substr(0, 5), "KEYS:");
  // In editing mode Esc then 'n' closes the editor without writing, so the file still holds kGain.
  key(keyEsc);
  key('n');
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(readFile(host.effectsDir + "/gain"), kGain) << "n quits without saving";
}

TEST_F(EditorScreen, QuitAfterUndoingEverythingNeedsNoQuestion) {
  open();
  type("ab");
  // Two undos reach the loaded snapshot, which counts as unmodified, so Ctrl+Q closes at once.
  key(ctrlKey('Z'));
  key(ctrlKey('Z'));
  key(ctrlKey('Q'));
  EXPECT_EQ(host.ui->editor, nullptr);
}

TEST_F(EditorScreen, SaveAsNewEffect) {
  open();
  key(ctrlKey('N'));
  // The prompt starts with the current name; Enter on it unchanged cancels instead of saving.
  EXPECT_EQ(row(bottom()), "Save as new name (ESC to cancel): gain");
  key('\r');
  EXPECT_EQ(message(), "Save as new file cancelled.") << "the unchanged name";
  key(ctrlKey('N'));
  type("2\r");
  EXPECT_EQ(row(bottom()), "Create new effect (changes to last effect will be lost)? (Y/n)?");
  // The confirm question waits for a printable key, so Enter leaves it open.
  key('\r');  // not a printable key: ignored
  EXPECT_EQ(ed()->promptState, editorPrompt::confirmCreate);
  key('y');
  EXPECT_EQ(message(), "Wrote out new effect.");
  EXPECT_EQ(readFile(host.effectsDir + "/gain2"), kGain);
  EXPECT_EQ(fx->name, "gain2");
  EXPECT_EQ(row(0), "Editing effect: " + host.effectsDir + "/gain2");

  key(ctrlKey('N'));
  // Five Backspaces clear "gain2"; naming an existing effect asks before overwriting, and any key
  // but y cancels, keeping the old name.
  for (int i = 0; i < 5; i++) key(keyBackspace);
  type("gain\r");
  EXPECT_EQ(row(bottom()), "New effect name already exists, overwrite? (y/N)?");
  key('x');
  EXPECT_EQ(message(), "Cancelled save as new effect.");
  EXPECT_EQ(fx->name, "gain2");
}

TEST_F(EditorScreen, WriteErrorKeepsTheEditorOpen) {
  open();
  type("x");
  // A path into missing directories makes the write fail.
  ed()->path = root + "/no/such/dir/gain";
  key(ctrlKey('S'));
  EXPECT_EQ(message(), "Error writing effect out! Effect not saved!");
  // Answering y to the quit question tries to save, fails the same way and leaves the editor open.
  key(ctrlKey('Q'));
  key('y');
  EXPECT_NE(host.ui->editor, nullptr);
  EXPECT_EQ(message(), "Error writing effect out! Effect not saved!");
}

TEST_F(EditorScreen, HelpViewerPagesScrollingAndReturn) {
  open();
  key(functionKey(1));
  EXPECT_EQ(ed()->promptState, editorPrompt::help);
  // The four tab names sit 20 columns apart; the current one has pair 2, the others are bold.
  EXPECT_EQ(row(0), "Editor Controls     Effect Format       Code format         Reference");
  EXPECT_EQ(screen.attrAt(0, 0), attrPair(2));
  EXPECT_EQ(screen.attrAt(0, 20), kAttrBold);
  EXPECT_EQ(row(1), "Quarvelle Editor Controls");
  EXPECT_EQ(screen.attrAt(1, 0), kAttrBold);
  EXPECT_EQ(row(bottom()), "Hit ESC to return to editor...");
  EXPECT_EQ(screen.attrAt(bottom(), 79), attrPair(1));
  key(keyDown);
  key(keyDown);
  EXPECT_EQ(helpScroll[0], 1) << "23 entries on 24 rows scroll by one";
  EXPECT_EQ(row(1), helpEffectControlsPage[2]);
  // Four Right presses stop at the last tab, which starts at column 60.
  key(keyRight);
  key(keyRight);
  key(keyRight);
  key(keyRight);
  EXPECT_EQ(screen.attrAt(0, 60), attrPair(2));
  // Thirty PageDowns stop the scroll of this page at 491, with "<end>" on row 21 and nothing
  // below.
  for (int i = 0; i < 30; i++) key(keyPageDown);
  EXPECT_EQ(helpScroll[3], 491);
  EXPECT_EQ(row(21), "<end>");
  EXPECT_EQ(row(22), "");
  // Left goes back to the third page and scrolls it by one, which the viewer shows again later.
  key(keyLeft);
  key(keyDown);
  // Inside the viewer Ctrl+Q only leaves help; the second Ctrl+Q closes the unmodified editor.
  key(ctrlKey('Q'));
  EXPECT_EQ(ed()->promptState, editorPrompt::editing);
  EXPECT_EQ(row(1), "desc:Test gain");
  key(ctrlKey('Q'));
  ASSERT_EQ(host.ui->editor, nullptr);

  // Another editor reopens the viewer where it was left.
  open();
  // helpScroll is not held by the editor, so a new editor's F1 shows the third page at the scroll
  // the Down press left.
  key(functionKey(1));
  EXPECT_EQ(screen.attrAt(0, 40), attrPair(2));
  EXPECT_EQ(row(1), helpCodeFormatPage[2]);
}

}  // namespace
