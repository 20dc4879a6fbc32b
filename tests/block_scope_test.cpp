// The oscilloscope: its character rows for known signals, and when
// scopeTick captures a picture that the view then draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "tests/uiRecordHold.h"
#include "ui/memoryScreen.h"
#include "ui/scope.h"
#include "ui/uiState.h"

namespace {

// One period of a sine over 32 stereo 16-bit frames on the left channel;
// the right channel holds a constant the picture must ignore.
std::vector<int16_t> sinePeriod() {
  std::vector<int16_t> b(64);
  for (int f = 0; f < 32; f++) {
    b[2 * f] = static_cast<int16_t>(std::lround(std::sin(2 * M_PI * f / 32) * 32767));
    b[2 * f + 1] = 12345;
  }
  return b;
}

std::vector<std::string> rowsOf(const std::vector<int16_t>& b, int frames, int lines, int cols) {
  const std::string text =
      scopeRowsText(reinterpret_cast<const unsigned char*>(b.data()), frames, 16, 2, lines, cols);
  std::vector<std::string> rows;
  for (int r = 0; r < lines; r++) rows.push_back(text.substr(static_cast<size_t>(r) * cols, cols));
  return rows;
}

// Row 0 is -1.0, so the positive half-wave hangs below the middle row;
// "`" marks a rise, "," a fall and "-" a level step.
TEST(ScopeRows, SineOnASmallScreen) {
  EXPECT_EQ(rowsOf(sinePeriod(), 32, 5, 16), (std::vector<std::string>{
                                                 "           ,--  ",
                                                 "         ,-   `-",
                                                 "-       ,       ",
                                                 " `-   ,-        ",
                                                 "   `--          ",
                                             }));
}

TEST(ScopeRows, SineOnALargerScreen) {
  EXPECT_EQ(rowsOf(sinePeriod(), 32, 9, 32), (std::vector<std::string>{
                                                 "                      ,----     ",
                                                 "                    ,-     `-   ",
                                                 "                  ,-         `- ",
                                                 "                 ,             `",
                                                 "-               ,               ",
                                                 " `             ,                ",
                                                 "  `-         ,-                 ",
                                                 "    `-     ,-                   ",
                                                 "      `----                     ",
                                             }));
}

TEST(ScopeRows, ReadsAtMost4096Frames) {
  // Full scale up for 4096 frames, then down: only the first part is drawn.
  std::vector<int16_t> b(2 * 8192);
  for (int f = 0; f < 8192; f++) b[2 * f] = f < 4096 ? 32767 : -32768;
  const std::vector<std::string> rows = rowsOf(b, 8192, 3, 4);
  EXPECT_EQ(rows, (std::vector<std::string>{"    ", "    ", "----"}));
}

TEST(ScopeRows, DegenerateInputsDrawBlanksOrNothing) {
  // An unknown format reads as silence: the middle row.
  std::vector<int16_t> b = sinePeriod();
  EXPECT_EQ(scopeRowsText(reinterpret_cast<const unsigned char*>(b.data()), 32, 8, 2, 3, 4),
            "    ----    ");
  // No frames at all: silence too, and no read outside the buffer.
  EXPECT_EQ(rowsOf(b, 0, 3, 2), (std::vector<std::string>{"  ", "--", "  "}));
  EXPECT_EQ(scopeRowsText(reinterpret_cast<const unsigned char*>(b.data()), 32, 16, 2, 0, 5), "");
  // Float values beyond full scale fall outside every row.
  const float loud[4] = {3.0f, 0.0f, -3.0f, 0.0f};
  EXPECT_EQ(scopeRowsText(reinterpret_cast<const unsigned char*>(loud), 2, 33, 2, 3, 2), "      ");
  const float nan[2] = {NAN, NAN};
  EXPECT_EQ(scopeRowsText(reinterpret_cast<const unsigned char*>(nan), 1, 33, 2, 2, 3), "      ");
}

class ScopeTick : public ::testing::Test {
 protected:
  void SetUp() override {
    host.srate = 48000;
    host.nch = 2;
    host.bps = 16;
    host.ui->screen = &screen;
  }
  // Picture row r of the sine drawn on a screen of lines x cols.
  static std::string pictureRow(const std::vector<int16_t>& b, int lines, int cols, int r) {
    return scopeRowsText(reinterpret_cast<const unsigned char*>(b.data()), 32, 16, 2, lines, cols)
        .substr(static_cast<size_t>(r) * cols, cols);
  }
  memoryScreen screen{8, 40};
  effectHost host;
  uiRecordHold ui{&host};
};

TEST_F(ScopeTick, DrawsWhenShownAndDueThenWaitsAThirtiethOfASecond) {
  std::vector<int16_t> b = sinePeriod();
  host.uiMode = modeScope;
  host.scopeCountdown = -1;
  screen.put(0, 0, "status", kAttrPlain);
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(host.scopeCountdown, 4 * 48000 / 30);
  // Rows follow one another from screen line 1; the last row is cut off and
  // line 0 is left alone.
  EXPECT_EQ(screen.textAt(0), "status");
  for (int r = 0; r < 7; r++) EXPECT_EQ(screen.rowText(r + 1), pictureRow(b, 8, 40, r)) << r;
  EXPECT_NE(screen.textAt(7), "");

  screen.erase();
  scopeTick(&host, b.data(), 128);  // not due yet
  drawScope(&host);
  EXPECT_EQ(screen.dump(), std::string(8, '\n'));
  host.scopeCountdown = -1;
  host.uiMode = modeMain;
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(screen.dump(), std::string(8, '\n'));
  EXPECT_EQ(host.scopeCountdown, -1);
}

TEST_F(ScopeTick, FollowsTheScreenSize) {
  std::vector<int16_t> b = sinePeriod();
  host.uiMode = modeScope;
  host.scopeCountdown = -1;
  screen.resize(9, 48);
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(screen.rowText(6), pictureRow(b, 9, 48, 5));
  // Below 40x8 the terminal shows only its notice: no trace over it.
  screen.resize(7, 48);
  host.scopeCountdown = -1;
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(screen.dump(), std::string(7, '\n'));
  screen.resize(9, 0);
  host.scopeCountdown = -1;
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(screen.cols(), 0);
  host.ui->screen = nullptr;  // the interface is down: the tick still counts, draws nothing
  host.scopeCountdown = -1;
  scopeTick(&host, b.data(), 128);
  drawScope(&host);
  EXPECT_EQ(host.scopeCountdown, 4 * 48000 / 30);
}

}  // namespace
