// Loading and saving editor files: line pieces, line ends and tabs, missing
// files with and without a default text, and saves that keep what they
// replace intact.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/editorTestBuffer.h"

namespace fs = std::filesystem;

namespace {

using lines = std::vector<std::string>;

// Each test works in its own temporary directory, removed afterwards, with an editor not tied to
// any host.
class EditorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_editor_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;
  effectEditor ed{nullptr, nullptr, editorKind::effectSource};
};

struct loadCase {
  const char* name;
  std::string bytes;
  lines expected;
};

// Joins the file fixture with a table of raw file bytes and the lines they must load into.
class EditorLoadTable : public EditorFile, public ::testing::WithParamInterface<loadCase> {};

TEST_P(EditorLoadTable, Lines) {
  const loadCase& c = GetParam();
  // An existing file loads with result 0.
  EXPECT_EQ(editorLoad(&ed, write("f.txt", c.bytes), nullptr), 0);
  EXPECT_EQ(ed.lines, c.expected);
  EXPECT_FALSE(editorModified(&ed));
  // A fresh load leaves one clean snapshot at position 0.
  EXPECT_EQ(ed.undoPos, 0);
}

// Long lines are cut into pieces of 2046 bytes, so 5000 bytes load as 2046, 2046 and 908. A line
// end right at a piece boundary, as with 4092 = 2 × 2046 bytes then CRLF, adds no empty line. A
// tab always becomes four spaces, not a tab stop, so "a\tb\t" loads as "a    b    ".
INSTANTIATE_TEST_SUITE_P(
    Table, EditorLoadTable,
    ::testing::Values(
        loadCase{"LastLineWithoutLineEnd", "a\nb", {"a", "b"}},
        loadCase{"EmptyFile", "", {}},
        loadCase{"BlankLinesStay", "\n\nx\n\n", {"", "", "x", ""}},
        loadCase{"CarriageReturnsStripped", "a\r\nb\r\r\n", {"a", "b"}},
        loadCase{"TabIsFourSpaces", "a\tb\t\n", {"a    b    "}},
        loadCase{"LongLineInPieces", std::string(5000, 'q') + "\n",
                 {std::string(2046, 'q'), std::string(2046, 'q'), std::string(908, 'q')}},
        loadCase{"PieceBoundaryAtLineEndAddsNoLine", std::string(2046, 'q') + "\nz\n",
                 {std::string(2046, 'q'), "z"}},
        loadCase{"CrlfAtPieceBoundary", std::string(4092, 'q') + "\r\n",
                 {std::string(2046, 'q'), std::string(2046, 'q')}},
        loadCase{"NulBytesKept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Saving writes a line feed after every line, the last included, and keeps tabs as the spaces they
// loaded as.
TEST_F(EditorFile, SaveWritesLineFeedsOnly) {
  std::string path = write("crlf.txt", "one\r\ntwo\tx");
  ASSERT_EQ(editorLoad(&ed, path, nullptr), 0);
  editorInsertText(&ed, "!");
  EXPECT_TRUE(editorModified(&ed));
  EXPECT_EQ(editorSave(&ed), 0);
  EXPECT_FALSE(editorModified(&ed));
  EXPECT_EQ(read(path), "!one\ntwo    x\n");
  EXPECT_EQ(ed.undoList.size(), 2u) << "saving records no snapshot";
}

// With a default text, a missing file is first written out and then loaded, and the result is 0.
TEST_F(EditorFile, MissingFileWithDefaultTextIsCreated) {
  std::string path = dir + "/new.txt";
  const std::string text = "; template\n1, 2\n";
  EXPECT_EQ(editorLoad(&ed, path, &text), 0);
  EXPECT_EQ(read(path), text);
  EXPECT_EQ(ed.lines, (lines{"; template", "1, 2"}));
}

// Without a default text the result is 1, the editor starts empty and unmodified, and the file
// first appears on save.
TEST_F(EditorFile, MissingFileWithoutDefaultLoadsEmptyAndSaveCreatesIt) {
  std::string path = dir + "/none.txt";
  EXPECT_EQ(editorLoad(&ed, path, nullptr), 1);
  EXPECT_TRUE(ed.lines.empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(editorModified(&ed));
  editorInsertText(&ed, "x");
  EXPECT_EQ(ed.lines, (lines{"x"}));
  EXPECT_EQ(editorSave(&ed), 0);
  EXPECT_EQ(read(path), "x\n");
}

// A directory gives 1 on both load and save, and stays a directory even when a default text is
// offered.
TEST_F(EditorFile, DirectoryIsNotEditedOrReplaced) {
  fs::create_directory(dir + "/sub");
  const std::string text = "default";
  EXPECT_EQ(editorLoad(&ed, dir + "/sub", &text), 1);
  EXPECT_TRUE(ed.lines.empty());
  editorInsertText(&ed, "x");
  EXPECT_EQ(editorSave(&ed), 1);
  EXPECT_TRUE(fs::is_directory(dir + "/sub"));
}

// Pointing the path into a directory that doesn't exist makes the save return 1; the editor stays
// modified and the old file keeps its bytes.
TEST_F(EditorFile, FailedSaveLeavesStateAndFile) {
  std::string path = write("keep.txt", "old\n");
  ASSERT_EQ(editorLoad(&ed, path, nullptr), 0);
  editorInsertText(&ed, "new ");
  ed.path = dir + "/missing/dir/keep.txt";
  EXPECT_EQ(editorSave(&ed), 1);
  EXPECT_TRUE(editorModified(&ed));
  EXPECT_EQ(read(path), "old\n");
}

// The save goes to the link's target: the link stays a link and the target keeps its mode 0640.
TEST_F(EditorFile, SaveThroughALinkKeepsTheLinkAndTheMode) {
  std::string target = write("target.txt", "a\n");
  chmod(target.c_str(), 0640);
  std::string link = dir + "/link.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(editorLoad(&ed, link, nullptr), 0);
  editorInsertText(&ed, "b");
  ASSERT_EQ(editorSave(&ed), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(target), "ba\n");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside the file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) entries++;
  // The two entries are the target and the link.
  EXPECT_EQ(entries, 2);
}

// The save marks the third snapshot as saved; undo moves off it and reads as modified, and redo
// moves back onto it and reads as clean.
TEST_F(EditorFile, SaveAfterUndoToSavedStateIsClean) {
  std::string path = write("u.txt", "x\n");
  ASSERT_EQ(editorLoad(&ed, path, nullptr), 0);
  editorInsertText(&ed, "1");
  editorInsertText(&ed, "2");
  ASSERT_EQ(editorSave(&ed), 0);
  editorUndo(&ed);
  EXPECT_TRUE(editorModified(&ed));
  editorRedo(&ed);
  EXPECT_FALSE(editorModified(&ed));
}

}  // namespace
