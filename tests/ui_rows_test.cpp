// The pure pieces of the main screen and its prompts, as tables: slider
// value texts, range bounds, the key legend under the locks, status line
// cuts, slider lines, titles, the typing rules, the lock words and the
// audio device's trouble counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/portaudioDevices.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "tests/uiRecordHold.h"
#include "ui/effectBrowser.h"
#include "ui/mainScreen.h"
#include "ui/mainScreenRows.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

#include <portaudio.h>

namespace {

TEST(SliderValueText, NumbersNamesAndFiles) {
  struct valueCase {
    double value;
    std::vector<std::string> names;
    const char* want;
  } cases[] = {
      {0.5, {}, "0.5"},
      {2, {}, "2.0"},
      {-3.5, {}, "-3.5"},
      {12.0001, {}, "12.0001"},
      {0, {}, "0.0"},
      {-0.0000004, {}, "-0.0"},
      {1234567.125, {}, "1234567.125"},
      {0.99995, {"Off", "On"}, "On"},
      {0.9998, {"Off", "On"}, "Off"},
      {2, {"Off", "On"}, "2.0"},
      {-0.5, {"Off", "On"}, "Off"},  // -0.4999 truncates to 0
      {-1, {"Off", "On"}, "Off"},
      {-1.5, {"Off", "On"}, "-1.5"},
  };
  // Each case stores its value in a local cell that slider 2 points to, with the names of that
  // case.
  for (const valueCase& c : cases) {
    effectInstance fx;
    double cell = c.value;
    fx.sliders[2].variable = &cell;
    fx.sliders[2].valueNames = c.names;
    EXPECT_EQ(formatSliderValue(&fx, 2), c.want) << c.value;
  }
  effectInstance fx;
  EXPECT_EQ(formatSliderValue(&fx, 0), "0.0");  // no cell reads as 0
  // An out-of-range slider index or a null effect gives an empty text rather than a number.
  EXPECT_EQ(formatSliderValue(&fx, 8), "");
  EXPECT_EQ(formatSliderValue(&fx, -1), "");
  EXPECT_EQ(formatSliderValue(nullptr, 0), "");

  // A file slider shows the current file's name without the part from its last dot, so
  // "take.two.ogg" reads "take.two"; an index outside the list, or an empty list, gives "ERR!".
  struct fileCase {
    std::vector<std::string> list;
    int current;
    const char* want;
  } files[] = {
      {{"drums/kick.wav"}, 0, "drums/kick"},
      {{"a.wav", "take.two.ogg"}, 1, "take.two"},
      {{"noext"}, 0, "noext"},
      {{"a.wav"}, -1, "ERR!"},
      {{}, 0, "ERR!"},
  };
  for (const fileCase& c : files) {
    effectInstance f;
    f.sliders[0].isFileSlider = 1;
    f.sliders[0].fileList = c.list;
    f.sliders[0].currentFile = c.current;
    EXPECT_EQ(formatSliderValue(&f, 0), c.want);
  }
}

// Bounds are printed to six decimals and then trimmed, so 1e-7 becomes "0" while 0.000001 stays
// whole.
TEST(SliderValueText, RangeBoundsLoseTheirTrailingZerosAndDot) {
  struct boundCase {
    double v;
    const char* want;
  } cases[] = {{1, "1"}, {0.5, "0.5"}, {-24, "-24"}, {0, "0"}, {100.25, "100.25"},
               {0.000001, "0.000001"}, {1e-7, "0"}, {-0.1, "-0.1"}, {2000, "2000"}};
  for (const boundCase& c : cases) EXPECT_EQ(formatRangeBound(c.v), c.want) << c.v;
}

TEST(KeyLegend, LocksDropWriteoutAndQuit) {
  // Index 0 is left unused; colour pairs 1 to 7 fill the rest.
  std::array<uiAttr, 8> colors{};
  for (int i = 1; i <= 7; i++) colors[i] = attrPair(i);
  const std::string common = "KEYS: Add Delete Move Bypass Load Save Edit 0-9(trig) ";
  struct legendCase {
    int noQuit, noWriteout;
    std::string want;
  } cases[] = {
      {0, 0, common + "Writeout Quit "},
      {0, 1, common + "Quit "},
      {1, 0, common + "Writeout "},
      {1, 1, common},
  };
  // noQuit drops "Quit " and noWriteout drops "Writeout "; the rest of the legend is the same in
  // all four cases.
  for (const legendCase& c : cases) {
    const screenRow row = keyLegendRow(colors, c.noQuit, c.noWriteout);
    EXPECT_EQ(row.text(), c.want);
    // clearAttr is the colour that fills the row after the text, here the legend colour.
    EXPECT_EQ(row.clearAttr, attrPair(1));
    // Keys bold, the rest plain legend colour.
    for (size_t i = 1; i < row.spans.size(); i++)
      EXPECT_EQ(row.spans[i].attr, i % 2 ? attrPair(1) | kAttrBold : attrPair(1)) << row.spans[i].text;
  }
}

TEST(StatusLine, CutToTheWidthWithCounters) {
  effectHost host;
  // host.ui is used on the next line, so this holds a UI record for host while the test runs.
  uiRecordHold ui{&host};
  host.ui->colorAttr[colorStatus] = attrPair(6);
  host.currentBank = 1;
  host.lastPresetBank = 1;
  host.lastPresetSlot = 10;
  std::snprintf(host.lastPresetDesc, sizeof host.lastPresetDesc, "%s", "the long night set");
  struct cutCase {
    int cols;
    const char* want;
  } cases[] = {
      {80, "0 effects active, preset bank B, last preset B10 'the long night set'"},
      {41, "0 effects active, preset bank B, last pr"},
      {20, "0 effects active, p"},
  };
  // Bank 1 prints as "B" and slot 10 as "B10"; the text is cut to one column less than the width,
  // so 41 columns give 40 characters and 20 give 19.
  for (const cutCase& c : cases) {
    const screenRow row = statusLineRow(&host, c.cols);
    EXPECT_EQ(row.text(), c.want);
    EXPECT_EQ(row.clearAttr, attrPair(6));
  }
  // The queue's load at the right end, left of room kept for the counters.
  host.cpuLoad = 0.123;
  // A load of 0.123 shows as "CPU 12%", and the description is cut back so that the text fills 49
  // of the 50 columns.
  EXPECT_EQ(statusLineRow(&host, 50).text(), "0 effects active, preset bank B, last pre CPU 12%");
  host.overrunCount = 2;
  // A non-zero overrun count keeps eight blank columns at the right end, and the description is
  // cut further to make room; a load of 0.004 shows no CPU text at all.
  EXPECT_EQ(statusLineRow(&host, 50).text(), "0 effects active, preset bank B, l CPU 12%        ");
  host.cpuLoad = 0.004;
  EXPECT_EQ(statusLineRow(&host, 50).text(), "0 effects active, preset bank B, last pres        ");
  EXPECT_EQ(xrunCounterText(2, 0), ":2o:0u:");
  // Overruns come before 'o' and underruns before 'u', and the largest unsigned count is printed
  // in full.
  EXPECT_EQ(xrunCounterText(0, 4294967295u), ":0o:4294967295u:");
}

// The name part is the four-column prefix (blank or " <n>"), the description and ": "; nameLength
// counts all of it, so "Gain" gives 4+4+2 = 10.
TEST(SliderLine, NamePartKnobMarkAndCuts) {
  effectHost host;
  uiRecordHold ui{&host};
  host.ui->sliderColumn = 20;
  effectInstance fx;
  double cell = -16.5;
  fx.sliders[0].variable = &cell;
  fx.sliders[0].description = "Gain";
  struct lineCase {
    int knob, cols;
    const char* name;
    const char* want;
    int nameLength;
  } cases[] = {
      {0, 80, "Gain", "    Gain: -16.5", 10},
      {3, 80, "Gain", " <3>Gain: -16.5", 10},
      {9, 80, "Gain", " <9>Gain: -16.5", 10},
      {0, 40, "Short", "    Short: -16.5", 11},
      // w = 20: a name part over 13 characters is cut to 13 and ": " follows;
      // the value then has 4 columns.
      {0, 40, "A rather long slider name", "    A rather : -16.", 15},
      {0, 36, "Gain", "    Gain:: -16.", 11},
  };
  for (const lineCase& c : cases) {
    fx.sliders[0].knob = c.knob;
    fx.sliders[0].description = c.name;
    // The first attribute colours the whole row and the second is given to the value span only.
    const sliderLine line = sliderLineRow(&host, fx, 0, c.cols, attrPair(3), attrPair(2));
    EXPECT_EQ(line.row.text(), c.want) << c.name << " " << c.cols;
    EXPECT_EQ(line.nameLength, c.nameLength) << c.name;
    EXPECT_EQ(line.row.clearAttr, attrPair(3));
  }
  const sliderLine line = sliderLineRow(&host, fx, 0, 80, attrPair(5), attrPair(2));
  ASSERT_EQ(line.row.spans.size(), 2u);
  EXPECT_EQ(line.row.spans[1].attr, attrPair(2));
}

// At 80 columns w is 60, so the bypassed title is cut to 59 characters: the 14-character "2.
// BYPASSING: " and 45 d's.
TEST(EffectTitle, TextsAndAttributes) {
  effectHost host;
  uiRecordHold ui{&host};
  for (int i = 1; i <= 7; i++) host.ui->colorAttr[i] = attrPair(i);
  host.ui->sliderColumn = 20;
  effectInstance a, b;
  a.description = "Echo";
  a.name = "delay/echo";
  a.sliders[0].description = "Time";
  b.description = std::string(100, 'd');
  b.name = "long";
  b.bypassed = 1;
  host.queue = {&a, &b};
  EXPECT_EQ(effectTitleRow(&host, 0, 80, false).text(), "1. Echo");
  EXPECT_EQ(effectTitleRow(&host, 0, 80, false).spans[0].attr, attrPair(3) | kAttrBold);
  // A true fourth argument turns the title from the block colour to pair 2, the colour the moving
  // effect showed in move mode.
  EXPECT_EQ(effectTitleRow(&host, 0, 80, true).spans[0].attr, attrPair(2) | kAttrBold);
  EXPECT_EQ(effectTitleRow(&host, 1, 80, false).text(), "2. BYPASSING: " + std::string(45, 'd'));
  EXPECT_EQ(effectTitleRow(&host, 1, 80, false).spans[0].attr, kAttrBold);
  // A load of 1% or more shows at the right end of the title; the cut
  // title makes room for it.
  a.cpuLoad = 0.034;
  b.cpuLoad = 0.25;
  // The load is right-aligned within w-1 = 19 columns: "1. Echo", then six spaces, then "CPU 3%".
  EXPECT_EQ(effectTitleRow(&host, 0, 40, false).text(), "1. Echo      CPU 3%");
  EXPECT_EQ(effectTitleRow(&host, 1, 80, false).text(), "2. BYPASSING: " + std::string(37, 'd') + " CPU 25%");
  a.cpuLoad = b.cpuLoad = 0.0099;
  EXPECT_EQ(effectTitleRow(&host, 0, 40, false).text(), "1. Echo");
  // With the strip hidden (sliderColumn 2), the effect's path follows its title in brackets; an
  // index past the queue gives an empty title.
  host.ui->sliderColumn = 2;
  EXPECT_EQ(effectTitleRow(&host, 0, 80, false).text(), "1. Echo [delay/echo]");
  EXPECT_EQ(effectTitleRow(&host, 5, 80, false).text(), "");
  // a and b are destroyed before host, so the queue is emptied of their addresses first.
  host.queue.clear();
}

// Printable ASCII and tab are typed; Enter, newline, ESC, codes over 126 and special keys are
// refused; keyBackspace, 127 and 8 each delete one character and count as typed, even on an empty
// line.
TEST(TypingRules, WhatATypedKeyDoesToTheLine) {
  effectHost host;
  uiRecordHold ui{&host};
  struct typeCase {
    int key;
    bool typed;
    const char* line;
  } cases[] = {
      {'a', true, "a"},   {' ', true, "a "},  {'\t', true, "a \t"},   {'~', true, "a \t~"},
      {'\r', false, "a \t~"}, {'\n', false, "a \t~"}, {27, false, "a \t~"}, {200, false, "a \t~"},
      {keyUp, false, "a \t~"}, {functionKey(1), false, "a \t~"}, {keyBackspace, true, "a \t"},
      {127, true, "a "},  {8, true, "a"},  {keyBackspace, true, ""}, {keyBackspace, true, ""},
  };
  for (const typeCase& c : cases) {
    EXPECT_EQ(typeIntoLine(&host, c.key), c.typed) << c.key;
    EXPECT_STREQ(host.ui->inputLine, c.line) << c.key;
  }
  // 119 characters at most.
  for (int i = 0; i < 130; i++) typeIntoLine(&host, 'x');
  EXPECT_EQ(std::string(host.ui->inputLine), std::string(119, 'x'));

  // y and Y answer 1, any other plain character answers 0, and Enter, ESC, special keys and Ctrl+L
  // answer -1.
  struct answerCase {
    int key, answer;
  } answers[] = {{'y', 1}, {'Y', 1}, {'n', 0}, {'N', 0}, {'x', 0}, {'7', 0}, {' ', 0}, {'\r', -1},
                 {27, -1}, {keyUp, -1}, {functionKey(3), -1}, {ctrlKey('L'), -1}};
  for (const answerCase& c : answers) EXPECT_EQ(yesNoAnswer(c.key), c.answer) << c.key;
}

TEST(LockWords, ToggleTheLocksWithTheirMessages) {
  effectHost host;
  uiRecordHold ui{&host};
  struct wordCase {
    const char* typed;
    bool matched;
    int noQuit, noWriteout;
    const char* message;
  } cases[] = {
      {"ZORVK", true, 1, 0, "I AM STUCK IN HERE NOW!"},
      {"ZORVK", true, 0, 0, "I MAY QUIT NOW!"},
      {"MELTH", true, 0, 1, "I MAY NOT WRITE OUT LOVE!"},
      {"MELTH", true, 0, 0, "I MAY SAVE MY LOVE NOW!"},
      {"zorvk", false, 0, 0, "I MAY SAVE MY LOVE NOW!"},
      {"ZORVKS", false, 0, 0, "I MAY SAVE MY LOVE NOW!"},
      {"MELT", false, 0, 0, "I MAY SAVE MY LOVE NOW!"},
  };
  // The cases run in order on one host: each word toggles its lock, and a word that does not match
  // leaves both locks and the status text as the previous case left them.
  for (const wordCase& c : cases) {
    EXPECT_EQ(applyLockWord(&host, c.typed), c.matched) << c.typed;
    EXPECT_EQ(host.noQuit, c.noQuit) << c.typed;
    EXPECT_EQ(host.noWriteout, c.noWriteout) << c.typed;
    EXPECT_STREQ(host.statusText, c.message) << c.typed;
  }
}

// Only input overflow adds to overrunCount and only output underflow adds to underrunCount; other
// flags add nothing, and a null host is ignored, so both totals end at 2.
TEST(StreamFlags, OverflowAndUnderflowAreCountedApart) {
  effectHost host;
  uiRecordHold ui{&host};
  countStreamFlags(&host, paInputOverflow);
  countStreamFlags(&host, paOutputUnderflow);
  countStreamFlags(&host, paOutputUnderflow | paInputOverflow);
  countStreamFlags(&host, paInputUnderflow | paOutputOverflow | paPrimingOutput);
  countStreamFlags(nullptr, paInputOverflow);
  EXPECT_EQ(host.overrunCount, 2u);
  EXPECT_EQ(host.underrunCount, 2u);
}

}  // namespace
