// The editor's modes of the keyboard: editing an effect from the main
// screen with its save that recompiles the running effect in place, the
// automatic recompile, and the data-file editor that the data browser opens.

#include "tests/editorScreenFixture.h"

#include "editor/dataEditing.h"
#include "effects/updateSliders.h"

namespace {

class EffectEditing : public EditorScreenTest {
 protected:
  // Puts the cursor at the start of the first line holding text.
  void goTo(const std::string& text) {
    // Scans lines in order and stops at the first one holding the text, with the cursor at the
    // match's column.
    for (int i = 0; i < static_cast<int>(ed()->lines.size()); i++) {
      const size_t at = ed()->lines[i].find(text);
      if (at == std::string::npos) continue;
      ed()->cursorLine = i;
      ed()->cursorCol = static_cast<int>(at);
      return;
    }
    // FAIL only returns from this helper, so the calling test goes on after the failure is
    // recorded.
    FAIL() << text << " not in the text";
  }
};

TEST_F(EffectEditing, SaveRecompilesInPlaceKeepingSliderValues) {
  // The slider is applied once, then its variable is set to 0.25 and applied again so @slider
  // copies 0.25 into g.
  applySliderChange(fx, 1);
  *fx->sliders[0].variable = 0.25;
  applySliderChange(fx, 1);
  ASSERT_EQ(var("g"), 0.25);
  const double inits = var("inits");
  key(ctrlKey('E'));
  ASSERT_EQ(host.uiMode, modeEffectEditor);
  goTo("slider1;");
  // "slider1" is 7 characters, so this puts the cursor just before the semicolon.
  ed()->cursorCol += 7;
  type(" * 2");
  key(ctrlKey('S'));
  EXPECT_EQ(message(), "Saved and recompiled effect");
  EXPECT_EQ(host.statusText[0], 0);
  EXPECT_NE(readFile(host.effectsDir + "/gain").find("g = slider1 * 2;\n"), std::string::npos);
  EXPECT_EQ(host.queue.size(), 1u);
  EXPECT_EQ(host.queue[0], fx) << "the same instance, rebuilt";
  EXPECT_EQ(*fx->sliders[0].variable, 0.25);
  // The kept 0.25 doubled by the new @slider code gives 0.5.
  applySliderChange(fx, 1);
  EXPECT_EQ(var("g"), 0.5) << "the new @slider code runs";
  EXPECT_EQ(var("inits"), inits) << "@init did not change, so it did not run again";
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 6/9, Col 15 [INS]");
}

TEST_F(EffectEditing, CodeErrorAfterSaveIsShownInstead) {
  key('e');
  goTo("g;");
  ed()->cursorCol = static_cast<int>(ed()->lines[ed()->cursorLine].size()) - 1;
  key(keyBackspace);  // "spl0 *= ;"
  key(ctrlKey('S'));
  EXPECT_EQ(message(), "Effect has code error in sample 'Around line 8 'spl0 *= ;''");
  EXPECT_TRUE(fx->sectionError[kSecSample]);
  EXPECT_NE(host.ui->editor, nullptr);
  // Undo puts the g back, so the next save compiles.
  key(ctrlKey('Z'));
  key(ctrlKey('S'));
  EXPECT_EQ(message(), "Saved and recompiled effect");
  EXPECT_FALSE(fx->sectionError[kSecSample]);
}

TEST_F(EffectEditing, AutoRecompileRebuildsAfterEveryEdit) {
  key('E');
  // Ctrl-R switches on recompiling after each edit, shown as INS-R in the status.
  key(ctrlKey('R'));
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/9, Col 0 [INS-R]");
  goTo("slider1;");
  ed()->cursorCol += 7;
  key('*');
  EXPECT_EQ(message(), "Effect has code error in slider 'Around line 6 'g = slider1*;''");
  // The failing source is still stored in the effect.
  EXPECT_EQ(fx->sliderSource, "g = slider1*;\n");
  key('3');
  EXPECT_EQ(message(), "") << "a recompile that works says nothing";
  EXPECT_EQ(fx->sliderSource, "g = slider1*3;\n");
  EXPECT_EQ(readFile(host.effectsDir + "/gain"), kGain) << "nothing is saved";
  // M marks the buffer as modified, since nothing was saved.
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 6/9, Col 13 [INS-R]M");
  key(ctrlKey('X'));  // nothing selected: no edit
  key(ctrlKey('Z'));
  EXPECT_EQ(fx->sliderSource, "g = slider1*3;\n") << "undo does not recompile";
  key(ctrlKey('Q'));
  // Answering n at the quit prompt closes the editor without saving.
  key('n');
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(autoRecompile, 1) << "the switch outlives the editor";
}

TEST_F(EffectEditing, SaveAtTheQuitPromptRecompilesAndCloses) {
  key('E');
  goTo("slider1;");
  ed()->cursorCol += 7;
  type("+1");
  key(keyEsc);
  // Answering y at the prompt that Esc raises saves, recompiles and closes the editor.
  key('y');
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(fx->sliderSource, "g = slider1+1;\n");
  EXPECT_EQ(host.statusText[0], 0);
}

TEST_F(EffectEditing, NoEditorWithoutASelectedEffect) {
  // Index 3 is past the one-effect queue, so there is no effect to edit.
  host.selectedEffect = 3;
  key('E');
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(host.uiMode, modeMain);
}

TEST_F(EffectEditing, ResizeRedrawsTheEditor) {
  key('E');
  type("x");
  screen.resize(40, 120);
  redrawCurrentScreen(&host);
  EXPECT_EQ(row(1), "xdesc:Test gain");
  // At width 120 the status moves to column 92, again 28 from the right edge, on the new last row
  // 39.
  EXPECT_EQ(screen.textAt(39, 92), "Line 1/9, Col 1 [INS]M");
}

class DataEditing : public EditorScreenTest {
 protected:
  // Adds a second effect whose file slider lists /tables starting at a.txt and whose @slider reads
  // the file's first value into first; selecting index 1 picks it over gain.
  void SetUp() override {
    EditorScreenTest::SetUp();
    std::filesystem::create_directories(host.dataDir + "/tables");
    writeFile(host.dataDir + "/tables/a.txt", "5\n");
    writeFile(host.dataDir + "/tables/b.txt", "6\n");
    writeFile(host.effectsDir + "/reader",
              "slider1:/tables:a.txt:Table\n"
              "@template slider1\n"
              "; new table\n"
              "9\n"
              "@slider\n"
              "h = file_open(slider1); first = -1; file_var(h, first); file_close(h);\n");
    reader = loadEffect(&host, "reader", nullptr, false, nullptr);
    ASSERT_NE(reader, nullptr);
    host.queue.push_back(reader);
    host.selectedEffect = 1;
    // Runs @slider once, so first holds a.txt's 5.
    applySliderChange(reader, 1);
  }
  double first() { return *vmGetVariable(reader->vm, "first"); }
  std::string current() { return reader->sliders[0].fileList.at(reader->sliders[0].currentFile); }

  effectInstance* reader = nullptr;
};

TEST_F(DataEditing, SaveReloadsTheFileAndCloseHandsBackTheKeyboard) {
  ASSERT_EQ(first(), 5);
  // Opening b.txt switches the slider to it and rereads, so first becomes 6 before any edit.
  ASSERT_EQ(startDataEditing(&host, host.dataDir + "/tables/b.txt", nullptr), 0);
  EXPECT_EQ(host.uiMode, modeDataEditor);
  EXPECT_EQ(row(0), "Editing data file: " + host.dataDir + "/tables/b.txt");
  EXPECT_EQ(current(), "b.txt") << "the slider selects the file being edited";
  EXPECT_EQ(first(), 6);
  // Delete removes the 6 under the cursor, so after typing the file holds 42.
  key(keyDelete);
  type("42");
  EXPECT_EQ(dataEditorKey(&host, ctrlKey('S')), kEditorSaved);
  EXPECT_EQ(message(), "Saved and reloaded file");
  EXPECT_EQ(readFile(host.dataDir + "/tables/b.txt"), "42\n");
  EXPECT_EQ(first(), 42);
  EXPECT_EQ(dataEditorKey(&host, ctrlKey('Q')), kEditorClose);
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(host.uiMode, modeDataBrowser);
}

TEST_F(DataEditing, AnUnreadableFileOpensNothing) {
  // A missing file with no template gives -1 and leaves the host in the main mode.
  EXPECT_EQ(startDataEditing(&host, host.dataDir + "/tables/none.txt", nullptr), -1);
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(host.uiMode, modeMain);
}

TEST_F(DataEditing, NewFileFromTheTemplateIsListedAndSelected) {
  const std::string& templ = reader->sliders[0].templateText;
  ASSERT_EQ(templ, "; new table\n9\n");
  ASSERT_EQ(startDataEditing(&host, host.dataDir + "/tables/c.txt", &templ), 0);
  // The template is written out as the new file, selected on the slider, and its value 9 is read
  // past the comment line.
  EXPECT_EQ(readFile(host.dataDir + "/tables/c.txt"), templ);
  EXPECT_EQ(current(), "c.txt");
  EXPECT_EQ(first(), 9);
  // Row 0 is the header, so rows 1 and 2 show the template's comment and value lines.
  EXPECT_EQ(screen.attrAt(1, 0), kAttrPlain) << "a comment";
  EXPECT_EQ(screen.attrAt(2, 0), kAttrBold) << "a value";
}

TEST_F(DataEditing, SaveAsProposesTheNameWithoutTxt) {
  writeFile(host.dataDir + "/tables/notes.txt", "1\n");
  ASSERT_EQ(startDataEditing(&host, host.dataDir + "/tables/notes.txt", nullptr), 0);
  key(ctrlKey('N'));
  // The proposed name drops the .txt.
  EXPECT_EQ(row(bottom()), "Save as new name (ESC to cancel): notes");
  key('\r');
  EXPECT_EQ(row(bottom()), "New data file name already exists, overwrite? (y/N)?");
  key('n');
  EXPECT_EQ(message(), "Cancelled save as new effect.");
  key(ctrlKey('N'));
  // Five backspaces clear "notes" before the new name d is entered.
  for (int i = 0; i < 5; i++) key(keyBackspace);
  type("d\r");
  EXPECT_EQ(row(bottom()), "Create new data file (changes to last data file will be lost)? (Y/n)?");
  key('Y');
  EXPECT_EQ(message(), "Wrote out new data file.");
  EXPECT_EQ(readFile(host.dataDir + "/tables/d.txt"), "1\n");
  EXPECT_EQ(current(), "d.txt");
  EXPECT_EQ(first(), 1);
  EXPECT_EQ(screen.textAt(bottom(), 52), "Line 1/1, Col 0 [INS]");
}

}  // namespace
