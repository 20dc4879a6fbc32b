// The footboard's byte protocol through a real pseudo-terminal: buttons,
// knob steps and positions, the bounce and reversal windows, the position
// byte's deadline and the display resend, with the clock under the test's
// control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "footboard/footboard.h"
#include "footboard/knob.h"
#include "tests/footFixtures.h"

namespace {

using footTest::fakeMs;

// Eight sliders from 0 to 1, slider k on knob k, all at 0.5; @slider counts
// its runs.
const char* kEightKnobs =
    "desc:Eight knobs\n"
    "slider1:0.5<0,1>K1\nslider2:0.5<0,1>K2\nslider3:0.5<0,1>K3\nslider4:0.5<0,1>K4\n"
    "slider5:0.5<0,1>K5\nslider6:0.5<0,1>K6\nslider7:0.5<0,1>K7\nslider8:0.5<0,1>K8\n"
    "@slider\nruns+=1;\n";

class FootProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    setUiClock(footTest::fakeClock);
    fakeMs = 100000;
    fx = fixture.add("eight", kEightKnobs);
    ASSERT_NE(fx, nullptr);
    for (int k = 0; k < 8; k++) fx->sliders[k].knob = k + 1;
    ASSERT_EQ(footboardOpen(pty.name()), 0);
  }
  void TearDown() override {
    footboardClose();
    setUiClock(nullptr);
  }

  double slider(int knob) const { return *fx->sliders[knob - 1].variable; }
  void resetSliders() {
    for (int k = 0; k < 8; k++) *fx->sliders[k].variable = 0.5;
  }
  // Sends bytes at time ms and polls once; returns the poll's key.
  int at(std::int64_t ms, std::initializer_list<int> bytes) {
    fakeMs = ms;
    pty.send(bytes);
    return poll();
  }
  int poll() { return footboardPoll(&fixture.host); }
  // Every key the waiting bytes give, one poll per key.
  std::string keys() {
    std::string got;
    for (int key; (key = poll()) != -1;) got += static_cast<char>(key);
    return got;
  }

  footTest::footPty pty;
  footTest::footHost fixture;
  effectInstance* fx = nullptr;
};

TEST_F(FootProtocol, EveryByteByItsClass) {
  // Each byte on its own, a second apart, so no window links two of them.
  for (int byte = 0; byte < 256; byte++) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    resetSliders();
    const double runsBefore = footTest::footHost::var(fx, "runs");
    const int key = at(fakeMs + 1000, {byte});
    std::vector<double> moved;
    for (int k = 1; k <= 8; k++) moved.push_back(slider(k) - 0.5);
    const std::vector<unsigned char> shown = pty.displayed();

    if (byte >= 8 && byte <= 16) {
      EXPECT_EQ(key, '1' + byte - 8);
    } else if (byte == 17) {
      EXPECT_EQ(key, '0');
    } else {
      EXPECT_EQ(key, -1);
    }
    std::vector<double> want(8, 0.0);
    if (byte >= 32 && byte <= 47) want[(byte - 32) / 2] = byte % 2 ? -0.01 : 0.01;
    for (int k = 0; k < 8; k++) EXPECT_NEAR(moved[k], want[k], 1e-12) << "knob " << k + 1;
    EXPECT_EQ(footTest::footHost::var(fx, "runs") - runsBefore, byte >= 32 && byte <= 47 ? 1 : 0);
    // Only a byte with the top bit asks for the display.
    EXPECT_EQ(shown.size(), byte >= 128 ? 1u : 0u);
    if (byte >= 64 && byte <= 67) {
      // It announced a position: the next byte sets knob byte - 59.
      const int knob = byte - 59;
      EXPECT_EQ(at(fakeMs + 10, {200}), -1);
      EXPECT_DOUBLE_EQ(slider(knob), knobPositionValue(0, 1, 200 / 255.0));
      EXPECT_DOUBLE_EQ(slider(knob), 0.784);
      EXPECT_TRUE(pty.displayed().empty());  // a position, not a resend
    }
  }
}

TEST_F(FootProtocol, ButtonBouncesWithinAQuarterSecond) {
  // 8 twice at once, and again 100 ms later: one press.
  EXPECT_EQ(at(1000, {8, 8}), '1');
  EXPECT_EQ(poll(), -1);
  EXPECT_EQ(at(1100, {8}), -1);
  // A bounce renews the window: 240 ms after the last bounce still bounces.
  EXPECT_EQ(at(1340, {8}), -1);
  // 250 ms after it: a new press.
  EXPECT_EQ(at(1590, {8}), '1');
  // A different button is no bounce, and an ignored byte breaks the repeat.
  EXPECT_EQ(at(1600, {9}), '2');
  EXPECT_EQ(at(1610, {20, 9}), '2');
  // Button 0 (17) bounces as well.
  EXPECT_EQ(at(5000, {17, 17, 17}), '0');
  EXPECT_EQ(poll(), -1);
}

TEST_F(FootProtocol, TopBitBytesLeaveTheWindowsAlone) {
  // The request for the display neither renews the time ...
  EXPECT_EQ(at(1000, {8}), '1');
  EXPECT_EQ(at(1200, {200}), -1);
  EXPECT_EQ(at(1300, {8}), '1');
  // ... nor becomes the last byte: 8 after it still bounces.
  EXPECT_EQ(at(1310, {200, 8}), -1);
}

TEST_F(FootProtocol, BytesAfterAButtonWaitForTheNextPoll) {
  fakeMs = 1000;
  pty.send({32, 8, 34, 9, 36});
  EXPECT_EQ(poll(), '1');
  EXPECT_NEAR(slider(1), 0.51, 1e-12);  // before the button: applied
  EXPECT_DOUBLE_EQ(slider(2), 0.5);     // after it: still waiting
  EXPECT_EQ(pty.waiting(), 3);
  EXPECT_EQ(keys(), "2");
  EXPECT_NEAR(slider(2), 0.51, 1e-12);
  EXPECT_NEAR(slider(3), 0.51, 1e-12);
  EXPECT_EQ(pty.waiting(), 0);
}

TEST_F(FootProtocol, KnobReversalsWithinAQuarterSecondAreDropped) {
  // 32, 32, 33: up twice, the jitter back dropped.
  at(1000, {32, 32, 33});
  EXPECT_NEAR(slider(1), 0.52, 1e-12);
  // 33 on its own (a second later) turns knob 1 down.
  at(2000, {33});
  EXPECT_NEAR(slider(1), 0.51, 1e-12);
  // A reversal 250 ms after the last step is a real turn back.
  at(2250, {32});
  EXPECT_NEAR(slider(1), 0.52, 1e-12);
  // Within 250 ms, in a later poll: dropped.
  at(2400, {33});
  EXPECT_NEAR(slider(1), 0.52, 1e-12);
  // A dropped reversal is not the last byte: 33 again is still a reversal
  // of the 32 before it ...
  at(2450, {33});
  EXPECT_NEAR(slider(1), 0.52, 1e-12);
  // ... and it renews no time: 250 ms after that 32 (at 2250) the turn
  // back counts, although the last drop was 50 ms ago.
  at(2500, {33});
  EXPECT_NEAR(slider(1), 0.51, 1e-12);
  // Another knob the other way is no reversal: 34 is knob 2 up, then 33
  // knob 1 down.
  at(2510, {34, 33});
  EXPECT_NEAR(slider(2), 0.51, 1e-12);
  EXPECT_NEAR(slider(1), 0.50, 1e-12);
}

TEST_F(FootProtocol, APositionByteCountsWithinHalfASecond) {
  // 65 then 255: every slider on knob 6 to its maximum.
  at(1000, {65, 255});
  EXPECT_EQ(slider(6), 1.0);
  // Announced in one poll, sent 499 ms later: still the position.
  at(2000, {66});
  at(2499, {0});
  EXPECT_EQ(slider(7), 0.0);
  // 500 ms later it is not: 255 is then a request for the display.
  footboardShow('B');
  pty.displayed();
  at(3000, {67});
  at(3500, {255});
  EXPECT_EQ(slider(8), 0.5);
  EXPECT_EQ(pty.displayed(), std::vector<unsigned char>{0x3E});
  // A late button is a button.
  at(4000, {64});
  EXPECT_EQ(at(4600, {8}), '1');
  EXPECT_EQ(slider(5), 0.5);
  // While a position is expected even a top-bit byte or a button byte is
  // the position.
  at(6000, {64, 128});
  EXPECT_DOUBLE_EQ(slider(5), 0.501);
  EXPECT_TRUE(pty.displayed().empty());
  EXPECT_EQ(at(7000, {67, 8}), -1);
  EXPECT_DOUBLE_EQ(slider(8), knobPositionValue(0, 1, 8 / 255.0));
}

TEST_F(FootProtocol, APositionCountsAsByteZeroForTheWindows) {
  // 32, then a position, then 33 at once: the last byte is the position's
  // 0, not 32, so 33 is no reversal.
  at(1000, {32, 64, 10, 33});
  EXPECT_NEAR(slider(1), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(slider(5), knobPositionValue(0, 1, 10 / 255.0));
}

TEST_F(FootProtocol, ATopBitByteSendsTheDisplayAgainOncePerPoll) {
  footboardShow('C');
  EXPECT_EQ(pty.displayed(), std::vector<unsigned char>{0x56});
  at(1000, {200, 32, 129});
  EXPECT_EQ(pty.displayed(), std::vector<unsigned char>{0x56});
  EXPECT_NEAR(slider(1), 0.51, 1e-12);
  // A button ends the poll; the display is still sent for what was read.
  EXPECT_EQ(at(2000, {130, 8, 131}), '1');
  EXPECT_EQ(pty.displayed(), std::vector<unsigned char>{0x56});
  EXPECT_EQ(poll(), -1);
  EXPECT_EQ(pty.displayed(), std::vector<unsigned char>{0x56});
}

TEST_F(FootProtocol, ABackwardClockCountsAsNoTimePassed) {
  EXPECT_EQ(at(5000, {8}), '1');
  EXPECT_EQ(at(4000, {8}), -1);  // recent: a bounce
  at(4000, {64});
  EXPECT_EQ(at(3000, {255}), -1);  // fresh: the position
  EXPECT_EQ(slider(5), 1.0);
}

}  // namespace
