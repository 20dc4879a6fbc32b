// The data file browser of a file slider on an in-memory terminal: what it
// lists and how, the hints, choosing a file, sub-directories and reopening
// on the current file, removing files.
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/uiMode.h"
#include "tests/browseFixture.h"
#include "ui/dataBrowser.h"

namespace {

using browseTest::cells;
using browseTest::screenFixture;
namespace fs = std::filesystem;

class DataBrowser : public screenFixture {
 protected:
  void SetUp() override {
    screenFixture::SetUp();
    for (const char* name : {"kick.wav", "snare.wav", "notes.txt", "readme", ".hidden", "drums/kick2.wav"})
      writeFile(root / "data" / "samples" / name, "x");
    writeFile(root / "effects" / "sampler",
              "desc:Sampler\nslider1:/samples:kick.wav:Sample\nslider2:0<0,1>Mix\n"
              "@template slider1\nline one\n@slider\nfile = slider1;\n");
    writeFile(root / "effects" / "plain", "desc:Plain\nslider1:/samples:kick.wav\nslider2:/samples:snare.wav:\n");
    fx = addEffect("sampler");
  }
  std::string currentFile() {
    const sliderDef& s = fx->sliders[0];
    return s.currentFile >= 0 ? s.fileList[s.currentFile] : "";
  }
  effectInstance* fx = nullptr;
};

TEST_F(DataBrowser, ListsDataFilesWithoutExtensionsOnTheCurrentFile) {
  type("\r");
  EXPECT_EQ(host.uiMode, modeDataBrowser);
  EXPECT_EQ(screen.textAt(0), "Browsing: /samples/");
  EXPECT_EQ(screen.textAt(1), cells({"[drums/]", "kick"}));
  EXPECT_EQ(screen.textAt(2), cells({"notes", "snare"}));
  EXPECT_EQ(screen.attrAt(1, 40), attrPair(2));
  EXPECT_EQ(screen.textAt(22), "Sample: kick");
  EXPECT_EQ(screen.textAt(23), "Ctrl+N or Insert to create new data file");
  press(keyRight);
  EXPECT_EQ(screen.textAt(23), "Ctrl+E to edit data file, Ctrl+N or Insert to create new data file");
  press(keyLeft);
  press(keyLeft);
  EXPECT_EQ(screen.textAt(22), "Navigate to: drums/");
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
}

TEST_F(DataBrowser, ChoosingAFileAndReopeningOnIt) {
  type("\r");
  press(keyDown);  // snare
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(currentFile(), "snare.wav");
  type("\r");  // back on the current file
  EXPECT_EQ(screen.textAt(22), "Sample: snare");
  type("\r");
  type("\rdrums/\r");
  EXPECT_EQ(screen.textAt(0), "Browsing: /samples/drums/");
  EXPECT_EQ(screen.textAt(1), cells({"[<parent>/]", "kick2"}));
  press(keyRight);
  type("\r");
  EXPECT_EQ(currentFile(), "drums/kick2.wav");
  type("\r");  // reopens in the file's directory with the file highlighted
  EXPECT_EQ(screen.textAt(0), "Browsing: /samples/drums/");
  EXPECT_EQ(screen.textAt(22), "Sample: kick2");
  // A typed beginning chooses the file it starts.
  type("../\rsn\r");
  EXPECT_EQ(currentFile(), "snare.wav");
  // An empty line leaves the slider alone.
  type("\r");
  press(keyBackspace);
  press(keyBackspace);
  press(keyBackspace);
  press(keyBackspace);
  press(keyBackspace);
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(currentFile(), "snare.wav");
}

TEST_F(DataBrowser, AFileAddedLaterIsFoundAtOnce) {
  type("\r\r");  // the first selection reads the directory
  writeFile(root / "data" / "samples" / "tom.wav", "x");
  type("\rtom\r");
  EXPECT_EQ(currentFile(), "tom.wav");
}

TEST_F(DataBrowser, LabelsWithoutANameAndWithoutATemplate) {
  addEffect("plain")->selectedSlider = 1;
  host.selectedEffect = 1;
  // A slider without a name is not shown, so Enter never reaches it; the
  // browser opened on it directly still labels it.
  openDataBrowser(&host);
  EXPECT_EQ(screen.textAt(22), "Select: snare");  // the file slider has no name
  EXPECT_EQ(screen.textAt(23), "");               // nor a template
  press(keyLeft);
  EXPECT_EQ(screen.textAt(23), "Ctrl+E to edit data file");
  // Enter on a slider that is not a file slider does not open the browser.
  escape();
  host.selectedEffect = 0;
  fx->selectedSlider = 1;
  type("\r");
  EXPECT_NE(host.uiMode, modeDataBrowser);
}

TEST_F(DataBrowser, RemovingMovesTheHighlightToANeighbour) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeFile(root / "data" / "three" / name, "x");
  writeFile(root / "effects" / "three", "desc:Three\nslider1:/three:b.wav:Pick\n");
  addEffect("three");
  host.selectedEffect = 1;
  type("\r");
  press(keyHome);
  press(ctrlKey('D'));
  EXPECT_EQ(screen.textAt(22), "Remove file (y/N)?");
  type("n");
  EXPECT_TRUE(fs::exists(root / "data" / "three" / "a.wav"));
  press(keyDelete);
  type("y");
  EXPECT_FALSE(fs::exists(root / "data" / "three" / "a.wav"));
  EXPECT_EQ(screen.textAt(1), cells({"b", "c"}));
  EXPECT_EQ(screen.textAt(22), "Pick: b");  // the one after the first
  press(keyEnd);
  press(keyDelete);
  type("y");
  EXPECT_EQ(screen.textAt(1), "b");
  EXPECT_EQ(screen.textAt(22), "Pick: b");  // the one before the last
  EXPECT_EQ(host.queue[1]->sliders[0].listState, listReadAtNextChange);
  // A file that cannot go is reported, and the browser stays.
  press(keyDelete);
  fs::remove(root / "data" / "three" / "b.wav");
  fs::create_directory(root / "data" / "three" / "b.wav");
  type("y");
  EXPECT_EQ(host.uiMode, modeDataBrowser);
  EXPECT_EQ(screen.textAt(22), "Error removing file (if it is active it may not be deletable)!");
}

}  // namespace

namespace {

using browseTest::screenFixture;

class DataBrowserEditing : public screenFixture {
 protected:
  void SetUp() override {
    screenFixture::SetUp();
    writeFile(root / "data" / "tables" / "a.txt", "5\n");
    writeFile(root / "data" / "tables" / "b.wav", "x");
    writeFile(root / "effects" / "reader",
              "desc:Reader\nslider1:/tables:a.txt:Table\n@template slider1\n; new table\n9\n"
              "@slider\nh = file_open(slider1); first = -1; file_var(h, first); file_close(h);\n");
    addEffect("reader");
  }
};

TEST_F(DataBrowserEditing, CtrlEEditsATextFileAndClosingReturnsToTheBrowser) {
  type("\r");
  EXPECT_EQ(screen.textAt(22), "Table: a");
  press(ctrlKey('E'));
  EXPECT_EQ(host.uiMode, modeDataEditor);
  EXPECT_EQ(screen.textAt(0), "Editing data file: " + (root / "data" / "tables" / "a.txt").string());
  press(ctrlKey('Q'));
  EXPECT_EQ(host.uiMode, modeDataBrowser);
  EXPECT_EQ(host.ui->editor, nullptr);
  EXPECT_EQ(screen.textAt(0), "Browsing: /tables/");
  EXPECT_EQ(screen.textAt(22), "Table: a");
  // A name without a text file opens nothing.
  type("zzz");
  press(ctrlKey('E'));
  EXPECT_EQ(host.uiMode, modeDataBrowser);
  EXPECT_EQ(host.ui->editor, nullptr);
}

TEST_F(DataBrowserEditing, PlusMakesANewFileFromTheTemplate) {
  type("\r");
  press(keyInsert);
  type("fresh\r");
  EXPECT_EQ(host.uiMode, modeDataEditor);
  EXPECT_EQ(readFile(root / "data" / "tables" / "fresh.txt"), "; new table\n9\n");
  const sliderDef& s = host.queue[0]->sliders[0];
  EXPECT_EQ(s.fileList[s.currentFile], "fresh.txt");
  press(ctrlKey('Q'));
  EXPECT_EQ(screen.textAt(1), browseTest::cells({"a", "b"}));
  EXPECT_EQ(screen.textAt(2), "fresh");
  EXPECT_EQ(screen.textAt(22), "Table: fresh");
}

}  // namespace
