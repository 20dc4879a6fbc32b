/*
 * Checks the right-hand CPU figure on main-screen rows. cpuLoadText turns a load share, where 1.0
 * means 100%, into "CPU n%" rounded to the nearest percent. The text is empty below 1% and for
 * negative or NaN shares, and the figure stops at 99999%. effectLoadText and queueLoadText apply
 * this to an effect's load and the host's load. rowWithRightText then places that text at the end
 * of a row of a given width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/mainScreenRows.h"

namespace {

TEST(CpuLoadText, NothingBelowOnePercent) {
  const struct {
    double share;
    const char* text;
  } cases[] = {
      {0, ""},
      {0.0099, ""},
      {-0.5, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {0.01, "CPU 1%"},
      {0.0149, "CPU 1%"},
      {0.015, "CPU 2%"},
      {0.1234, "CPU 12%"},
      {1.0, "CPU 100%"},
      {2.5, "CPU 250%"},
      {1e9, "CPU 99999%"},
  };
  // 0.0149 becomes 1% and 0.015 becomes 2%, so the share is rounded rather than cut.
  for (const auto& c : cases) EXPECT_EQ(cpuLoadText(c.share), c.text) << c.share;

  effectHost host;
  effectInstance fx;
  fx.cpuLoad = 0.034;
  host.cpuLoad = 0.005;
  EXPECT_EQ(effectLoadText(&fx), "CPU 3%");
  // The host's 0.005 is under 1%, so the queue gets no text.
  EXPECT_EQ(queueLoadText(&host), "");
}

TEST(CpuLoadText, RightTextSitsAtTheRowEnd) {
  const struct {
    const char* left;
    const char* right;
    int width;
    const char* row;
  } cases[] = {
      {"1. Chorus", "", 20, "1. Chorus"},                    // nothing to show: the row as it was
      {"1. Chorus", "CPU 3%", 20, "1. Chorus     CPU 3%"},
      {"1. A very long effect name", "CPU 3%", 20, "1. A very lon CPU 3%"},
      {"1. Chorus", "CPU 3%", 7, "1. Chor"},                 // the figure would leave no room for the title
      {"1. Chorus", "CPU 3%", 8, "1 CPU 3%"},
      {"", "CPU 45%", 10, "   CPU 45%"},
      {"1. Chorus", "CPU 3%", 0, ""},
  };
  // The title is cut so that one space stays before the figure: at width 20, "CPU 3%" plus its
  // space leave 13 characters of title. At width 8 only one character of title fits. At width 7
  // none would fit, so the figure is dropped and only the cut title shows.
  for (const auto& c : cases) EXPECT_EQ(rowWithRightText(c.left, c.right, c.width), c.row) << c.left << "|" << c.width;
}

}  // namespace
