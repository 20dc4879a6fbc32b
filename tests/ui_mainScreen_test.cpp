// The main screen on an in-memory terminal: the layout row by row with its
// attributes, the queue strip and its scrolling, hidden strip, error lines,
// knob marks, bypass, blocks taller than the screen, and the too-small
// notice.
#include <string>
#include <vector>

#include "tests/uiTestHost.h"
#include "ui/terminal.h"

namespace {

using uiTest::uiHost;

struct expectedRow {
  int row;
  const char* text;
};

void expectRows(const memoryScreen& s, const std::vector<expectedRow>& rows) {
  for (const expectedRow& r : rows) EXPECT_EQ(s.textAt(r.row), r.text) << "row " << r.row;
}

class MainScreen : public uiHost {};

TEST_F(MainScreen, ThreeEffectsAt80x24) {
  add("utility/gain");
  add("delay/echo");
  add("modulation/tremolo");
  draw();
  expectRows(screen, {
      {0, "3 effects active, preset bank A"},
      {1, "Effect queue:      |1. Simple gain"},
      {2, "gain               |    Gain (dB): 0.0"},
      {3, "echo               |2. Echo"},
      {4, "tremolo            |    Time (ms): 300.0"},
      {5, "                   |    Feedback (%): 40.0"},
      {6, "                   |    Mix (%): 30.0"},
      {7, "                   |3. Tremolo"},
      {8, "                   |    Rate (Hz): 5.0"},
      {9, "                   |    Depth (%): 50.0"},
      {10, "                   |"},
      {21, "                   |"},
      {22, "KEYS: Add Delete Move Bypass Load Save Edit 0-9(trig) Writeout Quit"},
      {23, "Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps : 2048x1 (5ms)"},
  });
  // Status line: red to the last column.
  EXPECT_EQ(screen.attrAt(0, 0), attrPair(6));
  EXPECT_EQ(screen.attrAt(0, 79), attrPair(6));
  // Strip: bold header in the legend colour, the selected entry highlighted,
  // a bold bar.
  EXPECT_EQ(screen.attrAt(1, 0), attrPair(1) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 18), attrPair(1) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 19), kAttrBold);
  EXPECT_EQ(screen.attrAt(2, 0), attrPair(2));
  EXPECT_EQ(screen.attrAt(3, 0), kAttrPlain);
  // Blocks alternate their colours; titles are bold, the rest of the row
  // takes the block colour.
  EXPECT_EQ(screen.attrAt(1, 20), attrPair(3) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 79), attrPair(3));
  EXPECT_EQ(screen.attrAt(3, 20), attrPair(4) | kAttrBold);
  EXPECT_EQ(screen.attrAt(4, 25), attrPair(4));
  EXPECT_EQ(screen.attrAt(4, 79), attrPair(4));
  EXPECT_EQ(screen.attrAt(7, 20), attrPair(3) | kAttrBold);
  // The selected slider, its value included, to the end of the row.
  EXPECT_EQ(screen.attrAt(2, 20), attrPair(5));
  EXPECT_EQ(screen.attrAt(2, 35), attrPair(5));
  EXPECT_EQ(screen.attrAt(2, 79), attrPair(5));
  // Legend: keys bold.
  EXPECT_EQ(screen.attrAt(22, 0), attrPair(1));
  EXPECT_EQ(screen.attrAt(22, 6), attrPair(1) | kAttrBold);
  EXPECT_EQ(screen.attrAt(22, 7), attrPair(1));
  EXPECT_EQ(screen.attrAt(22, 79), attrPair(1));
  EXPECT_EQ(screen.attrAt(23, 0), kAttrPlain);
  // Where things were drawn.
  EXPECT_EQ(host.ui->valueRow, 2);
  EXPECT_EQ(host.ui->valueCol, 35);
  EXPECT_EQ(fx(1)->sliders[2].screenRow, 6);
  EXPECT_EQ(fx(1)->sliders[2].screenCol, 15);
  EXPECT_EQ(host.ui->lastVisible, 2);
  EXPECT_EQ(host.ui->lastDrawn, 3);
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorCol(), 79);
}

TEST_F(MainScreen, EmptyQueueShowsTheNoticeAndNoStrip) {
  std::snprintf(host.statusText, sizeof host.statusText, "%s", "Preset A4 is empty");
  draw();
  expectRows(screen, {
      {0, "0 effects active, preset bank A"},
      {1, ""},
      {11, "                  No effects active -- hit A to add an effect"},
      {12, ""},
      {21, "Preset A4 is empty"},
      {22, "KEYS: Add Delete Move Bypass Load Save Edit 0-9(trig) Writeout Quit"},
  });
  EXPECT_EQ(screen.attrAt(11, 18), attrPair(6));
  EXPECT_EQ(screen.attrAt(11, 17), kAttrPlain);
  EXPECT_EQ(screen.attrAt(21, 0), attrPair(2));
  // The message line is not cleared after its text.
  EXPECT_EQ(screen.attrAt(21, 18), kAttrPlain);
}

TEST_F(MainScreen, MessageLineIsDrawnOverTheStripsLastRow) {
  add("utility/gain");
  std::snprintf(host.statusText, sizeof host.statusText, "%s", "Saved");
  draw();
  EXPECT_EQ(screen.textAt(21), "Saved              |");
  EXPECT_EQ(screen.attrAt(21, 5), kAttrPlain);
  // A message longer than the screen is cut ten columns short of the edge.
  std::snprintf(host.statusText, sizeof host.statusText, "%s", std::string(100, 'm').c_str());
  draw();
  EXPECT_EQ(screen.textAt(21), std::string(70, 'm'));
}

TEST_F(MainScreen, ManyEffectsScrollTheStripAndTheArea) {
  for (int i = 0; i < 25; i++) add(i % 2 ? "delay/echo" : "utility/gain");
  draw();
  // Blocks of 2 and 4 rows: the seventh effect's slider lands on the last
  // row of the area (20), which ends the area with that block whole.
  EXPECT_EQ(host.ui->lastVisible, 6);
  EXPECT_EQ(host.ui->lastDrawn, 6);
  EXPECT_EQ(screen.textAt(19, 20), "7. Simple gain");
  EXPECT_EQ(screen.textAt(20, 20), "    Gain (dB): 0.0");
  EXPECT_EQ(screen.textAt(21, 20), "");

  screen.pushKey(keyEnd);
  uiStep(&host, 1);
  EXPECT_EQ(host.selectedEffect, 24);
  EXPECT_EQ(host.ui->firstVisible, 21);
  EXPECT_EQ(host.ui->lastVisible, 24);
  EXPECT_EQ(screen.textAt(1, 20), "22. Echo");
  // The strip shows carets for the effects above, and the selection on the
  // row above the message line.
  EXPECT_EQ(screen.textAt(2), "^^^^^^^^^^^^       |" + screen.textAt(2, 20));
  EXPECT_EQ(screen.textAt(3).substr(0, 5), "echo ");
  EXPECT_EQ(screen.textAt(20).substr(0, 5), "gain ");
  EXPECT_EQ(screen.attrAt(20, 0), attrPair(2));
  EXPECT_EQ(screen.textAt(21).substr(0, 20), "                   |");
  // The selected effect's slider is on screen and highlighted.
  EXPECT_EQ(fx(24)->sliders[0].screenRow, 12);
  EXPECT_EQ(screen.attrAt(12, 20), attrPair(5));

  // Back to the top: no carets, the first effect first.
  screen.pushKey(keyHome);
  uiStep(&host, 1);
  EXPECT_EQ(host.ui->firstVisible, 0);
  EXPECT_EQ(screen.textAt(2, 0).substr(0, 4), "gain");
  EXPECT_EQ(screen.textAt(1, 20), "1. Simple gain");
}

TEST_F(MainScreen, TabHidesTheStripAndShowsPaths) {
  add("utility/gain");
  add("delay/echo");
  screen.pushKey('\t');
  uiStep(&host, 1);
  EXPECT_EQ(host.ui->sliderColumn, 2);
  EXPECT_EQ(screen.textAt(1), "  1. Simple gain [utility/gain]");
  EXPECT_EQ(screen.textAt(2), "      Gain (dB): 0.0");
  EXPECT_EQ(screen.textAt(3), "  2. Echo [delay/echo]");
  EXPECT_EQ(screen.attrAt(1, 0), kAttrPlain);
  screen.pushKey('\t');
  uiStep(&host, 1);
  EXPECT_EQ(host.ui->sliderColumn, 20);
  EXPECT_EQ(screen.textAt(1), "Effect queue:      |1. Simple gain");
}

TEST_F(MainScreen, ErrorLinesKnobMarksValueNamesAndBypass) {
  add("broken");
  add("mode");
  add("loops");
  fx(1)->sliders[0].knob = 3;
  *fx(1)->sliders[0].variable = 0.99995;
  fx(1)->bypassed = 1;
  draw();
  expectRows(screen, {
      {0, "2/3 effects active, preset bank A"},
      {1, "Effect queue:      |1. Broken"},
      {2, "broken             |ERROR IN CODE: init,sample"},
      {3, "mode               |    Level: 1.0"},
      {4, "loops              |2. BYPASSING: Mode switch"},
      {5, "                   | <3>Mode: on"},
      {6, "                   |    Mix: 0.5"},
      {7, "                   |3. Looper"},
      {8, "                   |    Loop: kick"},
  });
  EXPECT_EQ(screen.attrAt(2, 20), attrPair(2));
  EXPECT_EQ(screen.attrAt(2, 79), attrPair(2));
  // A bypassed effect has no colour; its title is still bold.
  EXPECT_EQ(screen.attrAt(4, 20), kAttrBold);
  EXPECT_EQ(screen.attrAt(5, 21), kAttrPlain);
  // Bypass-all: every block plain, the strip header and status line say so.
  host.bypassAll = 1;
  draw();
  EXPECT_EQ(screen.textAt(0), "BYPASS ALL (Shift+B to toggle) - 2/3 effects active, preset bank A");
  EXPECT_EQ(screen.textAt(1), "Bypassed queue:    |1. Broken");
  EXPECT_EQ(screen.attrAt(1, 0), attrPair(6) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 20), kAttrBold);
  EXPECT_EQ(screen.attrAt(7, 20), kAttrBold);
}

TEST_F(MainScreen, SelectedEffectWithoutSlidersHasItsTitleHighlighted) {
  add("plain");
  add("utility/gain");
  draw();
  EXPECT_EQ(screen.textAt(1, 20), "1. No sliders at all");
  EXPECT_EQ(screen.attrAt(1, 20), attrPair(5));
  EXPECT_EQ(screen.attrAt(1, 79), attrPair(5));
  EXPECT_EQ(screen.attrAt(2, 20), attrPair(4) | kAttrBold);
}

TEST_F(MainScreen, ABlockTallerThanTheAreaIsCutAndItsHiddenLinesStayPut) {
  screen.resize(9, 40);
  host.ui->sliderColumn = 10;
  add("wide");
  draw();
  // Rows 1 to 5 hold the effect area: the title and four sliders.
  EXPECT_EQ(screen.textAt(5, 10), "    Four: 4.0");
  EXPECT_EQ(screen.textAt(6, 10), "");
  EXPECT_EQ(fx(0)->sliders[3].screenRow, 5);
  EXPECT_EQ(fx(0)->sliders[4].screenRow, 0);
  EXPECT_EQ(host.ui->lastDrawn, 0);
  // Redrawing a line that did not fit draws nothing.
  const std::string before = screen.dump();
  drawSliderLines(&host, 0, 1 << 4 | 1 << 7);
  EXPECT_EQ(screen.dump(), before);
}

TEST_F(MainScreen, LongNamesAndValuesAreCutToTheRow) {
  screen.resize(24, 40);
  host.ui->sliderColumn = 10;
  add("delay/echo");
  fx(0)->sliders[1].description = std::string(40, 'n');
  *fx(0)->sliders[2].variable = 123456789.25;
  draw();
  // w = 30: the name part is cut to 23 characters and ": " follows.
  EXPECT_EQ(screen.textAt(3, 10), "    " + std::string(19, 'n') + ": 40.0");
  EXPECT_EQ(screen.textAt(4, 10), "    Mix (%): 123456789.25");
  fx(0)->sliders[2].valueNames = {std::string(60, 'v')};
  *fx(0)->sliders[2].variable = 0;
  draw();
  EXPECT_EQ(screen.textAt(4, 10), "    Mix (%): " + std::string(16, 'v'));
}

TEST_F(MainScreen, TooSmallShowsOnlyTheNotice) {
  add("utility/gain");
  for (auto [lines, cols] : {std::pair{7, 80}, std::pair{24, 39}, std::pair{3, 10}, std::pair{1, 1}}) {
    screen.resize(lines, cols);
    draw();
    int written = 0;
    for (int r = 0; r < lines; r++) written += screen.textAt(r).empty() ? 0 : 1;
    EXPECT_EQ(written, 1) << lines << "x" << cols;
    EXPECT_NE(screen.textAt(lines / 2).find(std::string("Terminal too small").substr(0, cols)), std::string::npos)
        << lines << "x" << cols;
    // Nothing else draws over it.
    const std::string notice = screen.dump();
    drawStatusLine(&host);
    drawSliderLines(&host, 0, 1);
    host.overrunCount = 3;
    drawXrunCounters(&host);
    EXPECT_EQ(screen.dump(), notice);
  }
  screen.resize(8, 40);
  draw();
  EXPECT_EQ(screen.textAt(0), "1 effect active, preset bank A");
}

}  // namespace
