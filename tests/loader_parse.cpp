// The effect file line grammar, one fixture per rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/effectParse.h"

namespace {

using strings = std::vector<std::string>;

// Uses EXPECT_NE rather than ASSERT_NE because gtest's fatal assertions can only be used in
// functions returning void; on a missing fixture the failure is recorded and a default effectParse
// comes back, so the calling test goes on against default values.
effectParse parseFixture(const char* name) {
  std::string path = std::string(QV_SOURCE_DIR) + "/tests/fixtures/effects/" + name;
  FILE* f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return effectParse();
  // All lines are read by readEffectFileLines before the handle is closed, and the parse works on
  // that vector of lines, never on the FILE itself.
  effectParse parse = parseEffectLines(readEffectFileLines(f));
  std::fclose(f);
  return parse;
}

// Runs the given text through the same file reader the loader uses, so line splitting and line
// ends can be tested without a fixture file on disk.
std::vector<std::string> fileLinesOf(const std::string& text) {
  FILE* f = tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  // The write leaves the position at the end of the file; without the rewind the reader would
  // start there and return no lines.
  std::rewind(f);
  std::vector<std::string> lines = readEffectFileLines(f);
  std::fclose(f);
  return lines;
}

TEST(LoaderParse, NumericSliderWithRangeAndIncrement) {
  effectParse p = parseFixture("slider_range");
  const sliderParse& volume = p.sliders[0];
  EXPECT_EQ(volume.defaultValue, 0);
  EXPECT_EQ(volume.min, 0);
  EXPECT_EQ(volume.max, 1);
  // Without a third number in the range, hasIncrement stays false even though the range itself was
  // read.
  EXPECT_FALSE(volume.hasIncrement);
  EXPECT_EQ(volume.description, "Volume");

  const sliderParse& gain = p.sliders[1];
  EXPECT_EQ(gain.defaultValue, 5);
  EXPECT_EQ(gain.max, 10);
  EXPECT_TRUE(gain.hasIncrement);
  EXPECT_EQ(gain.increment, 0.5);
  EXPECT_EQ(gain.description, "Gain");

  // Spaces and commas before the description are dropped; negative numbers read.
  const sliderParse& trim = p.sliders[2];
  EXPECT_EQ(trim.defaultValue, -6);
  EXPECT_EQ(trim.min, -24);
  EXPECT_EQ(trim.max, 12);
  EXPECT_EQ(trim.increment, 1);
  EXPECT_EQ(trim.description, "Trim dB");

  // A range that is never closed leaves no description: the slider is undefined.
  EXPECT_EQ(p.sliders[3].max, 1);
  EXPECT_EQ(p.sliders[3].description, "");
  // Sliders without a line keep the parse defaults.
  EXPECT_EQ(p.sliders[7].defaultValue, 1.0);
  EXPECT_EQ(p.sliders[7].description, "");
  EXPECT_TRUE(p.messages.empty());
}

TEST(LoaderParse, ValueNamesOnlyAfterAnIncrement) {
  effectParse p = parseFixture("slider_value_names");
  EXPECT_EQ(p.sliders[2].valueNames, (strings{"off", "on", "auto"}));
  EXPECT_EQ(p.sliders[2].description, "Mode");
  // Without an increment the "," inside the braces is taken as the
  // increment's separator, which reads as 0, and no names follow.
  EXPECT_TRUE(p.sliders[3].valueNames.empty());
  EXPECT_EQ(p.sliders[3].increment, 0);
  EXPECT_EQ(p.sliders[3].max, 2);
  EXPECT_EQ(p.sliders[3].description, "Mode");
  // Empty names are skipped; ">" closes both the list and the range.
  EXPECT_EQ(p.sliders[4].valueNames, (strings{"a", "b"}));
  EXPECT_EQ(p.sliders[4].description, "Short");
  // A list cut by the end of the line keeps its names but has no description.
  EXPECT_EQ(p.sliders[5].valueNames, (strings{"x", "y"}));
  EXPECT_EQ(p.sliders[5].description, "");
}

TEST(LoaderParse, SliderWithoutRange) {
  effectParse p = parseFixture("slider_no_range");
  // With no "<...>" after the default value, min and max stay 0 and only the default and the
  // description are set.
  EXPECT_EQ(p.sliders[3].defaultValue, 0.5);
  EXPECT_EQ(p.sliders[3].description, "Mix");
  EXPECT_EQ(p.sliders[3].min, 0);
  EXPECT_EQ(p.sliders[3].max, 0);
  EXPECT_FALSE(p.sliders[3].hasIncrement);
  EXPECT_EQ(p.sliders[4].defaultValue, 3);
  EXPECT_EQ(p.sliders[4].description, "");
  EXPECT_EQ(p.sliders[5].defaultValue, 0);
  EXPECT_EQ(p.sliders[5].description, "Bare");
}

TEST(LoaderParse, FileSliders) {
  effectParse p = parseFixture("slider_file");
  const sliderParse& impulse = p.sliders[4];
  EXPECT_TRUE(impulse.isPath);
  EXPECT_EQ(impulse.pathDir, "impulses/");
  EXPECT_EQ(impulse.defaultFile, "default.wav");
  EXPECT_EQ(impulse.description, "Impulse");
  EXPECT_TRUE(p.sliders[5].isPath);
  EXPECT_EQ(p.sliders[5].pathDir, "loops/");
  EXPECT_EQ(p.sliders[5].description, "Loop");
  for (int k : {6, 7}) {
    EXPECT_FALSE(p.sliders[k].isPath) << k;
    EXPECT_EQ(p.sliders[k].description, "") << k;
  }
  // The same warning text appears twice, matching the two rejected path lines checked just above.
  EXPECT_EQ(p.messages, (strings{"warning: got 'sliderX:' with a path and incomplete parameters",
                                 "warning: got 'sliderX:' with a path and incomplete parameters"}));
}

TEST(LoaderParse, SliderNineIsOrdinaryText) {
  effectParse p = parseFixture("slider_nine");
  // "slider9:" is not taken as a declaration; the whole line goes into the open sample section as
  // code, with its line feed.
  EXPECT_EQ(p.sectionText[kSecSample], "slider9:spl0=spl0;\nspl1=spl1;\n");
  for (const sliderParse& s : p.sliders) EXPECT_EQ(s.description, "");
  EXPECT_TRUE(p.messages.empty());
}

TEST(LoaderParse, SliderLineClosesTheSection) {
  effectParse p = parseFixture("slider_after_section");
  EXPECT_EQ(p.sectionText[kSecInit], "x=1;\n");
  EXPECT_EQ(p.sectionText[kSecBlock], "z=3;\n");
  EXPECT_EQ(p.sliders[0].description, "Level");
  // The slider is still read and takes its description; the only cost of its late position is this
  // warning.
  EXPECT_EQ(p.messages, (strings{"warning: got 'sliderX:' following a @ directive"}));
}

TEST(LoaderParse, RestOfDirectiveLineIsNotCode) {
  effectParse p = parseFixture("directive_rest");
  // Text after the directive word on the same line is thrown away, so "@init y" would not add "y"
  // to the init code.
  EXPECT_EQ(p.sectionText[kSecInit], "y=2;\n");
  EXPECT_EQ(p.sectionText[kSecSample], "spl0=0;\n");
  EXPECT_TRUE(p.messages.empty());
}

TEST(LoaderParse, RepeatedSectionContinuesItsText) {
  effectParse p = parseFixture("sections_repeated");
  EXPECT_EQ(p.sectionText[kSecBlock], "a=1;\nb=2;\n");
  // A section that appears twice keeps one line number, while its text from both parts is joined;
  // -1 marks a section that never appears.
  EXPECT_EQ(p.sectionLine[kSecBlock], 2);
  EXPECT_EQ(p.sectionLine[kSecSample], 4);
  EXPECT_EQ(p.sectionLine[kSecInit], -1);
}

TEST(LoaderParse, FilenameLines) {
  effectParse p = parseFixture("filename_sequence");
  // The text after the comma is kept exactly, so the leading space of " b.wav" stays. The four
  // warnings cover lines that are out of order or malformed and are not added to fileNames.
  EXPECT_EQ(p.fileNames, (strings{"a.wav", " b.wav"}));
  EXPECT_EQ(p.messages, (strings{"warning: filename: parameter 1 out of sequence",
                                 "warning: malformed filename: line",
                                 "warning: filename: parameter 3 out of sequence",
                                 "warning: filename: requires ,filename"}));
}

TEST(LoaderParse, UnknownDirectiveDropsItsLines) {
  effectParse p = parseFixture("unknown_directive");
  EXPECT_EQ(p.sectionText[kSecInit], "x=1;\nw=4;\n");
  EXPECT_EQ(p.sectionLine[kSecInit], 2);
  // Only whole directive words count, so "@initialize" is unknown; the message quotes the full
  // line with its line feed. The unknown section's lines are dropped until a known directive opens
  // a section again.
  EXPECT_EQ(p.messages, (strings{"Unknown directive '@initialize\n'", "Unknown directive '@foo bar\n'"}));
}

TEST(LoaderParse, DescriptionAndLineEnds) {
  effectParse only = parseFixture("desc_only");
  EXPECT_EQ(only.description, "only a description");
  for (const std::string& text : only.sectionText) EXPECT_EQ(text, "");

  // A last line with no line feed gets one, and "\r\n" endings come out as plain "\n" in both the
  // description and the code.
  EXPECT_EQ(parseFixture("no_final_newline").sectionText[kSecSample], "spl0=spl0*0.5;\n");
  effectParse crlf = parseFixture("crlf");
  EXPECT_EQ(crlf.description, "carriage returns");
  EXPECT_EQ(crlf.sectionText[kSecSample], "spl0=spl0*2;\n");
}

TEST(LoaderParse, DeclarationsInsideASectionWarnButKeepItOpen) {
  effectParse p = parseFixture("late_declarations");
  EXPECT_EQ(p.sectionText[kSecInit], "x=1;\ny=2;\n");
  EXPECT_EQ(p.description, "late");
  EXPECT_EQ(p.fileNames, (strings{"late.wav"}));
  EXPECT_EQ(p.messages, (strings{"warning: got 'desc:' following a @ directive",
                                 "warning: got 'filename:' following a @ directive"}));
}

TEST(LoaderParse, TemplateSections) {
  effectParse p = parseFixture("template_slider");
  EXPECT_EQ(p.sliders[0].templateText, "# a table\n1 2 3\nmore\n");
  EXPECT_TRUE(p.sliders[0].isPath);
  EXPECT_EQ(p.sectionText[kSecSample], "spl0=spl0;\n");
  EXPECT_EQ(p.messages, (strings{"Unknown directive '@template slider 9\n'"}));
}

TEST(LoaderParse, DescriptionsAreCut) {
  effectParse p = parseEffectLines({"desc:" + std::string(600, 'd') + "\n",
                                    "slider1:0<0,1>" + std::string(100, 's') + "\n",
                                    "slider2:/dir:f.wav:" + std::string(100, 'f') + "\n"});
  // The whole-effect description is cut to 511 characters. Slider descriptions are cut to 63, for
  // range sliders and path sliders alike.
  EXPECT_EQ(p.description, std::string(511, 'd'));
  EXPECT_EQ(p.sliders[0].description, std::string(63, 's'));
  EXPECT_EQ(p.sliders[1].description, std::string(63, 'f'));
}

TEST(LoaderParse, NumbersAreReadAsDecimalOnly) {
  // "nan" and "inf" are not read as numbers and give 0. "1e999" overflows but stays finite, above
  // 1e300. "+.5" and exponent forms such as "2.5e1" are read as ordinary decimals.
  effectParse p = parseEffectLines({"slider1:nan<inf,1e999>A\n", "slider2:+.5<-1e-3,2.5e1>B\n"});
  EXPECT_EQ(p.sliders[0].defaultValue, 0);
  EXPECT_EQ(p.sliders[0].min, 0);
  EXPECT_GT(p.sliders[0].max, 1e300);
  EXPECT_TRUE(std::isfinite(p.sliders[0].max));
  EXPECT_EQ(p.sliders[1].defaultValue, 0.5);
  EXPECT_EQ(p.sliders[1].min, -0.001);
  EXPECT_EQ(p.sliders[1].max, 25);
}

TEST(LoaderLines, FileLinesArriveInPiecesOf1023) {
  // The long line is split after 1023 characters; the first piece gets a line feed. "@sample x"
  // then arrives as a line of its own and is taken as a directive.
  std::string longLine = std::string(1023, 'a') + "@sample x\n";
  std::vector<std::string> lines = fileLinesOf("@init\n" + longLine + "spl0=1;");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], std::string(1023, 'a') + "\n");
  EXPECT_EQ(lines[2], "@sample x\n");
  EXPECT_EQ(lines[3], "spl0=1;\n");
  effectParse p = parseEffectLines(lines);
  EXPECT_EQ(p.sectionText[kSecInit], std::string(1023, 'a') + "\n");
  // Line numbers count pieces, not file lines: the directive sat on the second line of the file
  // but is reported as 3.
  EXPECT_EQ(p.sectionLine[kSecSample], 3);
  EXPECT_EQ(p.sectionText[kSecSample], "spl0=1;\n");
}

TEST(LoaderLines, EditorLinesArriveInPiecesOf1022) {
  std::vector<std::string> lines = editorEffectLines({"@init", std::string(1022, 'b') + "@sample", "", "x"});
  // Each editor line gets a line feed added, an empty line included, except a piece cut at 1022
  // characters.
  EXPECT_EQ(lines, (strings{"@init\n", std::string(1022, 'b'), "@sample\n", "\n", "x\n"}));
  effectParse p = parseEffectLines(lines);
  // The first piece has no line feed of its own.
  EXPECT_EQ(p.sectionText[kSecInit], std::string(1022, 'b'));
  EXPECT_EQ(p.sectionText[kSecSample], "\nx\n");
  EXPECT_EQ(p.sectionLine[kSecSample], 3);
}

TEST(LoaderLines, EmptyFileGivesNoLines) {
  EXPECT_TRUE(fileLinesOf("").empty());
  // An empty file yields no lines at all. A bare "\r\n" still gives one line, as "\n".
  EXPECT_EQ(fileLinesOf("\r\n\n"), (strings{"\n", "\n"}));
}

}  // namespace
