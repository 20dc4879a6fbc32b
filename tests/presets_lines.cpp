// The preset file's lines written and read back on their own, and the
// durable writes that put preset files on the disk.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/presetLines.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a directory emptied before use, under the build tree, with a name of its own.
fs::path freshDir(const char* name) {
  fs::path dir = fs::path(QV_BINARY_DIR) / "test_scratch" / (std::string("presets_") + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Values are written with six decimals, and trailing zeros of the fraction are then removed along
// with a bare point. 0.1234567 becomes 0.123457 and 1e-7 becomes 0. The zeros of whole numbers
// stay (100, 1e20 written out in full), and -0.0 keeps its sign.
TEST(PresetLines, SliderValuesDropTrailingZerosOfTheFractionOnly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.25, "0.25"},   {2, "2"},           {-0.5, "-0.5"},          {0, "0"},
      {100, "100"},     {-1000, "-1000"},   {0.1234567, "0.123457"}, {1e-7, "0"},
      {-0.0, "-0"},     {1234567.125, "1234567.125"},               {1e20, "100000000000000000000"},
      {0.000001, "0.000001"},               {10.5, "10.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSliderValue(c.value), c.text) << c.value;
}

// The old locale's name is copied first, since a later setlocale call may overwrite the string it
// returned. It is restored before the checks, so a failure cannot leave a decimal-comma locale in
// place for later tests.
TEST(PresetLines, NumbersDoNotFollowTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string text = formatSliderValue(0.75);
  const double back = parseSliderValue("0.75");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "0.75");
  EXPECT_EQ(back, 0.75);
}

// Reads the leading decimal number and ignores what follows it: "12abc" gives 12. Text with no
// number at the start gives 0.
TEST(PresetLines, SliderValuesReadAsDecimalsWithUnreadableGivingZero) {
  EXPECT_EQ(parseSliderValue("0.25"), 0.25);
  EXPECT_EQ(parseSliderValue("-3"), -3);
  EXPECT_EQ(parseSliderValue("+2.5"), 2.5);
  EXPECT_EQ(parseSliderValue("1e3"), 1000);
  EXPECT_EQ(parseSliderValue("12abc"), 12);
  EXPECT_EQ(parseSliderValue(""), 0);
  EXPECT_EQ(parseSliderValue("ERR"), 0);
  EXPECT_EQ(parseSliderValue("-"), 0);
}

// An effect built by hand, without a VM: the slider cells are plain doubles.
struct handMadeEffect {
  effectInstance fx;
  double cells[8] = {};
  // Points each slider's variable at its own cell in this object, so the line writer reads values
  // from cells[].
  handMadeEffect() {
    for (int k = 0; k < 8; k++) fx.sliders[k].variable = &cells[k];
  }
};

// Each of the eight fields is followed by a space and, when its knob is nonzero, carries "@knob".
// A slider with no description writes "-". A file slider writes its encoded current name, or ERR
// when it has no current file or the name is empty.
TEST(PresetLines, SliderLineHasEightFieldsEachEndedBySpace) {
  handMadeEffect e;
  sliderDef* s = e.fx.sliders.data();
  s[0].description = "Volume";
  e.cells[0] = 0.25;
  s[0].knob = 3;
  s[1].description = "Gain";
  e.cells[1] = 2;
  // slider 3 undefined, whatever its cell holds
  e.cells[2] = 7;
  s[3].description = "Impulse";
  s[3].isFileSlider = 1;
  s[3].fileList = {"a.wav", "my take@home.wav"};
  s[3].currentFile = 1;
  s[3].knob = 8;
  s[4].description = "Missing";
  s[4].isFileSlider = 1;  // no current file
  s[5].description = "Neg";
  e.cells[5] = -0.5;
  s[6].description = "Blank";
  s[6].isFileSlider = 1;
  s[6].fileList = {""};
  s[6].currentFile = 0;  // an empty name is stored as no file, keeping the fields apart
  EXPECT_EQ(sliderLineText(e.fx), "0.25@3 2 - my|take*home.wav@8 ERR -0.5 ERR - \n");
}

// The fields are bypassed, then the selected flag passed in, then the selected slider and the
// effect's name, joined by colons.
TEST(PresetLines, EffectLineCarriesBypassSelectionSliderAndPath) {
  effectInstance fx;
  fx.bypassed = 1;
  fx.selectedSlider = 5;
  fx.name = "sub dir/my chorus";
  EXPECT_EQ(effectLineText(fx, true), "1:1:5:sub dir/my chorus\n");
  fx.bypassed = 0;
  fx.selectedSlider = 0;
  EXPECT_EQ(effectLineText(fx, false), "0:0:0:sub dir/my chorus\n");
}

// Up to three numbers are read from the left while a colon remains, and the rest, later colons
// included, is the path. A number that cannot be read is 0, and one too large is held at the int
// maximum.
TEST(PresetLines, EffectLineNumbersAreTakenOnlyWhileColonsRemain) {
  const struct {
    const char* line;
    int bypassed, selected, slider;
    const char* path;
  } cases[] = {
      {"1:0:3:utility/volume", 1, 0, 3, "utility/volume"},
      {"0:1:7:a:b", 0, 1, 7, "a:b"},   // the path keeps later colons
      {"volume", 0, 0, 0, "volume"},   // no colon: all zero, all path
      {"1:volume", 1, 0, 0, "volume"},
      {"x:2:1:volume", 0, 2, 1, "volume"},  // unreadable number is 0
      {" 1:-2:12:v", 1, -2, 12, "v"},
      {"99999999999:0:0:v", 2147483647, 0, 0, "v"},
      {":::", 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    presetEffectLine e = parseEffectLine(c.line);
    EXPECT_EQ(e.bypassed, c.bypassed) << c.line;
    EXPECT_EQ(e.selected, c.selected) << c.line;
    EXPECT_EQ(e.selectedSlider, c.slider) << c.line;
    EXPECT_EQ(e.path, c.path) << c.line;
  }
}

// The knob is read after "@" and anything after its digits is ignored ("2junk" gives 2). 9 and 0
// both come back as knob 0, so only 1..8 count as knobs.
TEST(PresetLines, SliderLineSplitsAtSpacesAndKnobs) {
  presetSliderFields f = parseSliderLine("0.25@3 2 - my|take.wav@8 ERR -0.5@9 x@0 y@2junk ");
  const char* text[8] = {"0.25", "2", "-", "my|take.wav", "ERR", "-0.5", "x", "y"};
  const int knob[8] = {3, 0, 0, 8, 0, 0, 0, 2};
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(f.text[k], text[k]) << k;
    EXPECT_EQ(f.knob[k], knob[k]) << k;
  }
}

// Fields that are missing read as empty strings. An "@" with no number, or with -1, leaves the
// knob at 0, and a ninth field's knob is not carried into the eighth.
TEST(PresetLines, ShortAndOddSliderLines) {
  presetSliderFields three = parseSliderLine("1 2 3");
  EXPECT_EQ(three.text[2], "3");
  for (int k = 3; k < 8; k++) EXPECT_EQ(three.text[k], "") << k;

  // Runs of spaces separate like one; a field may end at "@" with no number.
  presetSliderFields spaced = parseSliderLine("   a    b@ c@-1 d@4");
  EXPECT_EQ(spaced.text[0], "a");
  EXPECT_EQ(spaced.text[1], "b");
  EXPECT_EQ(spaced.knob[1], 0);
  EXPECT_EQ(spaced.text[2], "c");
  EXPECT_EQ(spaced.knob[2], 0);
  EXPECT_EQ(spaced.text[3], "d");
  EXPECT_EQ(spaced.knob[3], 4);

  // Nothing beyond eight fields is read.
  presetSliderFields nine = parseSliderLine("1 2 3 4 5 6 7 8 9@1");
  EXPECT_EQ(nine.text[7], "8");
  EXPECT_EQ(nine.knob[7], 0);
}

// Spaces become '|' and '@' becomes '*', so a name can never split a field or be read as a knob.
// Slashes are kept, and decoding reverses both changes.
TEST(PresetLines, FileNamesSurviveTheFieldEncoding) {
  const std::string name = "my take @ home/kick 2.wav";
  const std::string field = encodeFileField(name);
  EXPECT_EQ(field, "my|take|*|home/kick|2.wav");
  EXPECT_EQ(field.find(' '), std::string::npos);
  EXPECT_EQ(field.find('@'), std::string::npos);
  EXPECT_EQ(decodeFileField(field), name);
}

// The line ends "\n", "\r\n" and a final "\r" are removed. A 1500-character line comes back as
// 1023 characters and then the remaining 477 as a line of its own. False is returned only once
// nothing is left.
TEST(PresetLines, LinesAreCutAt1023CharactersAndLoseTheirLineEnds) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string longLine(1500, 'x');
  std::fputs(("first\r\n" + longLine + "\nlast\r").c_str(), f);
  std::rewind(f);
  std::string line;
  ASSERT_TRUE(readPresetLine(f, &line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(readPresetLine(f, &line));
  EXPECT_EQ(line, std::string(1023, 'x'));
  ASSERT_TRUE(readPresetLine(f, &line));
  EXPECT_EQ(line, std::string(477, 'x'));
  ASSERT_TRUE(readPresetLine(f, &line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(readPresetLine(f, &line));
  std::fclose(f);
}

// A path is presetsDir, then the bank letter, then the slot in two digits. The state path adds "_"
// and its number.
TEST(PresetLines, PathsUseTheBankLetterAndTwoDigitSlots) {
  effectHost host;
  host.presetsDir = "root/presets";
  EXPECT_EQ(presetFilePath(&host, 0, 3), "root/presets/A/03");
  EXPECT_EQ(presetFilePath(&host, 25, 10), "root/presets/Z/10");
  EXPECT_EQ(presetStatePath(presetFilePath(&host, 9, 1), 2), "root/presets/J/01_2");
  // Banks outside A..Z name no directory at all, so no path can climb out.
  EXPECT_EQ(presetFilePath(&host, -18, 1), "");
  EXPECT_EQ(presetFilePath(&host, 26, 1), "");
}

// The writer fills a temporary file in the same directory whose name maps back to "03", and the
// old file stays in view until commit puts the new one in its place.
TEST(DurableFile, CommitReplacesTheOldFileWholeAndLeavesNoTemporary) {
  fs::path dir = freshDir("durable_commit");
  const std::string path = (dir / "03").string();
  std::ofstream(path) << "old contents\n";
  {
    durableFile out(path);
    ASSERT_NE(out.stream(), nullptr);
    std::fputs("new contents\n", out.stream());
    // Until the commit the old file is what a reader (or a crash) sees.
    EXPECT_EQ(readWhole(path), "old contents\n");
    EXPECT_EQ(durableTempTarget(fs::path(out.tempPath()).filename().c_str()), "03");
    EXPECT_TRUE(out.commit());
  }
  EXPECT_EQ(readWhole(path), "new contents\n");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

// Destroying the writer without a commit removes its temporary and leaves the old file as it was.
TEST(DurableFile, AnAbandonedWriteLeavesTheOldFile) {
  fs::path dir = freshDir("durable_abandon");
  const std::string path = (dir / "05").string();
  std::ofstream(path) << "old\n";
  {
    durableFile out(path);
    ASSERT_NE(out.stream(), nullptr);
    std::fputs("half a pre", out.stream());
  }  // destroyed without commit, as when the writer gives up
  EXPECT_EQ(readWhole(path), "old\n");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.exists();
  EXPECT_EQ(entries, 1);
}

// When the directory is missing, no stream is opened, commit fails and no temporary path is named.
TEST(DurableFile, NoTemporaryInADirectoryThatDoesNotExist) {
  fs::path dir = freshDir("durable_missing");
  durableFile out((dir / "nope" / "01").string());
  EXPECT_EQ(out.stream(), nullptr);
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(durableTempPath((dir / "nope" / "01").string()), "");
}

// Only a dot, the target's name, a dot and a six-character suffix are recognised. Names with no
// leading dot and a three-character suffix are rejected.
TEST(DurableFile, TemporaryNamesAreRecognisedOnlyInTheirOwnShape) {
  EXPECT_EQ(durableTempTarget(".03.a1b2c3"), "03");
  EXPECT_EQ(durableTempTarget(".03_1.zzzzzz"), "03_1");
  EXPECT_EQ(durableTempTarget("03"), "");
  EXPECT_EQ(durableTempTarget("03_1"), "");
  EXPECT_EQ(durableTempTarget(".03.abc"), "");
  EXPECT_EQ(durableTempTarget(".hidden"), "");
  EXPECT_EQ(durableTempTarget("."), "");
  EXPECT_EQ(durableTempTarget(".."), "");
}

}  // namespace
