// Knob moves: where an absolute knob puts a slider, and which sliders a
// knob reaches, with the bounds, file sliders and the slider change that
// follows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/effectInstance.h"
#include "footboard/knob.h"
#include "tests/footFixtures.h"

namespace {

struct positionCase {
  const char* what;
  double min, max;
  int byte;      // the pedal's position byte: x = byte / 255
  double want;
};

const positionCase kPositions[] = {
    {"0..1, bottom", 0, 1, 0, 0},
    {"0..1, top", 0, 1, 255, 1},
    {"0..1 steps by 0.001", 0, 1, 128, 0.501},
    {"0..1, one up", 0, 1, 1, 0.003},
    {"0..100 steps by 0.1", 0, 100, 128, 50.1},
    {"0..100, one up", 0, 100, 1, 0.3},
    {"0..100, one down", 0, 100, 254, 99.6},
    {"0..100, top", 0, 100, 255, 100},
    {"0..0.5 steps by 0.0001", 0, 0.5, 1, 0.0019},
    {"0..0.5, middle", 0, 0.5, 128, 0.2509},
    {"0..0.5, top", 0, 0.5, 255, 0.5},
    {"-24..24 steps by 0.1", -24, 24, 128, 0},
    {"-24..24, one up", -24, 24, 1, -23.9},
    {"-24..24, one down", -24, 24, 254, 23.8},
    {"-24..24, a position right on a step", -24, 24, 187, 11.2},
    {"0..6, a position right on a step", 0, 6, 187, 4.4},
    {"-24..24, bottom", -24, 24, 0, -24},
    {"-24..24, top", -24, 24, 255, 24},
    {"value names 0..2 step by 0.01", 0, 2, 128, 1.0},
    {"value names, just below 1", 0, 2, 127, 0.99},
    {"value names, top", 0, 2, 255, 2},
    {"20..20000 steps by 100", 20, 20000, 128, 10020},
    {"20..20000, top is the maximum, not a step", 20, 20000, 255, 20000},
    {"0..10 steps by 0.01", 0, 10, 51, 2},
    {"a reversed range runs down", 10, 0, 51, 8},
    {"a reversed range ends at its maximum", 10, 0, 255, 0},
    {"no range stays at the minimum", 3, 3, 200, 3},
    {"1/3 range, top is exact", 0, 1.0 / 3, 255, 1.0 / 3},
};

TEST(KnobPosition, DecimalStepsOverTheRange) {
  for (const positionCase& c : kPositions)
    EXPECT_DOUBLE_EQ(knobPositionValue(c.min, c.max, c.byte / 255.0), c.want) << c.what;
}

TEST(KnobPosition, EveryStepLandsOnItsDecimal) {
  // 0..255 steps by 1: every byte is its own value, exactly.
  for (int b = 0; b <= 255; b++) EXPECT_EQ(knobPositionValue(0, 255, b / 255.0), b) << b;
  // A MIDI controller over a 0..127 slider (steps of 1): value v is v.
  for (int v = 0; v <= 127; v++) EXPECT_EQ(knobPositionValue(0, 127, v / 127.0), v) << v;
  // 0..100 by a pedal: a multiple of 0.1 (as a decimal), never of 1 only.
  for (int b = 0; b <= 255; b++) {
    const double v = knobPositionValue(0, 100, b / 255.0);
    EXPECT_EQ(v, std::round(v * 10) / 10) << b;
    EXPECT_EQ(std::round(v * 10), std::trunc(b / 255.0 * 1000 + 1e-9)) << b;
  }
}

TEST(KnobPosition, ExtremeRangesEndAndStayInRange) {
  const double ranges[][2] = {{0, 1e300}, {0, 1e-300}, {-1e308, 1e308}, {0, 5e-324}, {0, NAN}, {0, INFINITY}};
  for (auto& r : ranges) {
    const double v = knobPositionValue(r[0], r[1], 0.5);
    if (std::isfinite(r[1] - r[0]) && r[1] - r[0] > 0) {
      EXPECT_GE(v, r[0]);
      EXPECT_LE(v, r[1]);
    }
  }
  EXPECT_DOUBLE_EQ(knobPositionValue(0, 1e300, 0.5), 5e299);
  EXPECT_DOUBLE_EQ(knobPositionValue(0, 1e-300, 0.5), 5e-301);
}

// Two effects, one bypassed, with sliders on knobs 1 and 2; @slider counts
// its runs and keeps the bits it was given through the values it sees.
const char* kMixer =
    "desc:Mixer\n"
    "slider1:0.5<0,1>Level\n"
    "slider2:50<0,100>Percent\n"
    "slider3:0<-24,24,0.5>Gain\n"
    "slider4:0<0,2,1{off,on,auto}>Mode\n"
    "slider5:0.5,Free\n"
    "@slider\nruns+=1;\nseen3=slider3;\n";

class ApplyKnob : public ::testing::Test {
 protected:
  void SetUp() override {
    a = fixture.add("mixer", kMixer);
    b = fixture.add("mixer", kMixer);
    ASSERT_TRUE(a && b);
    b->bypassed = 1;
  }
  static double value(effectInstance* fx, int k) { return *fx->sliders[k].variable; }
  static double runs(effectInstance* fx) { return footTest::footHost::var(fx, "runs"); }

  footTest::footHost fixture;
  effectInstance* a = nullptr;
  effectInstance* b = nullptr;
};

TEST_F(ApplyKnob, StepsEveryAttachedSliderIncludingBypassedEffects) {
  a->sliders[0].knob = 1;
  a->sliders[2].knob = 1;
  b->sliders[1].knob = 1;
  b->sliders[3].knob = 2;
  const double runsA = runs(a), runsB = runs(b);
  applyKnob(&fixture.host, 1, 0.01, knobMove::step);
  EXPECT_DOUBLE_EQ(value(a, 0), 0.51);   // a hundredth of the range
  EXPECT_DOUBLE_EQ(value(a, 2), 0.5);    // one increment
  EXPECT_DOUBLE_EQ(value(b, 1), 51);
  EXPECT_DOUBLE_EQ(value(b, 3), 0);      // on knob 2
  EXPECT_DOUBLE_EQ(value(a, 1), 50);     // on no knob
  // One slider change per effect, at once, seeing the new values.
  EXPECT_EQ(runs(a) - runsA, 1);
  EXPECT_EQ(runs(b) - runsB, 1);
  EXPECT_EQ(footTest::footHost::var(a, "seen3"), 0.5);
  applyKnob(&fixture.host, 2, -0.01, knobMove::step);
  EXPECT_DOUBLE_EQ(value(b, 3), 0);      // held at the minimum
  applyKnob(&fixture.host, 2, 0.01, knobMove::step);
  EXPECT_DOUBLE_EQ(value(b, 3), 1);      // "on"
  EXPECT_EQ(runs(a) - runsA, 1);         // a has nothing on knob 2
  EXPECT_EQ(runs(b) - runsB, 3);
}

TEST_F(ApplyKnob, RelativeStepsStopAtTheBounds) {
  a->sliders[0].knob = 3;
  *a->sliders[0].variable = 0.995;
  applyKnob(&fixture.host, 3, 0.01, knobMove::step);
  EXPECT_EQ(value(a, 0), 1);
  *a->sliders[0].variable = 0.005;
  applyKnob(&fixture.host, 3, -0.01, knobMove::step);
  EXPECT_EQ(value(a, 0), 0);
  // A slider without a range is never held to it, and neither a knob nor a
  // pedal moves it (it has no step and no span).
  a->sliders[4].knob = 3;
  *a->sliders[4].variable = 7;
  applyKnob(&fixture.host, 3, 0.01, knobMove::step);
  applyKnob(&fixture.host, 3, 0.5, knobMove::position);
  EXPECT_EQ(value(a, 4), 7);
  EXPECT_EQ(value(a, 0), 0.5);
}

TEST_F(ApplyKnob, AbsolutePositionsAcrossSliders) {
  for (int k = 0; k < 4; k++) a->sliders[k].knob = 6;
  b->sliders[0].knob = 6;
  applyKnob(&fixture.host, 6, 128 / 255.0, knobMove::position);
  EXPECT_DOUBLE_EQ(value(a, 0), 0.501);
  EXPECT_DOUBLE_EQ(value(a, 1), 50.1);
  EXPECT_DOUBLE_EQ(value(a, 2), 0);
  EXPECT_DOUBLE_EQ(value(a, 3), 1);
  EXPECT_DOUBLE_EQ(value(b, 0), 0.501);
  applyKnob(&fixture.host, 6, 1, knobMove::position);
  EXPECT_EQ(value(a, 0), 1);
  EXPECT_EQ(value(a, 1), 100);
  EXPECT_EQ(value(a, 2), 24);
  EXPECT_EQ(value(a, 3), 2);
  applyKnob(&fixture.host, 6, 0, knobMove::position);
  EXPECT_EQ(value(a, 1), 0);
  EXPECT_EQ(value(a, 2), -24);
}

TEST_F(ApplyKnob, KnobZeroIsNoKnob) {
  const double before = value(a, 1);
  const double runsA = runs(a);
  applyKnob(&fixture.host, 0, 0.01, knobMove::step);
  applyKnob(&fixture.host, 0, 1, knobMove::position);
  EXPECT_EQ(value(a, 1), before);
  EXPECT_EQ(runs(a), runsA);
}

TEST(ApplyKnobFiles, FileSlidersStepThroughFilesAndScaleOverTheList) {
  footTest::footHost fixture;
  const std::string dir = fixture.host.dataDir + "/loops";
  std::filesystem::create_directories(dir);
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) std::ofstream(dir + "/" + name) << "x";
  effectInstance* fx = fixture.add("looper", "desc:Looper\nslider1:/loops:b.wav:Loop\n@slider\nruns+=1;\n");
  ASSERT_NE(fx, nullptr);
  sliderDef& s = fx->sliders[0];
  ASSERT_TRUE(s.isFileSlider);
  s.knob = 4;
  auto current = [&] { return s.currentFile >= 0 ? s.fileList[s.currentFile] : std::string("none"); };
  // The first change keeps the default file; the next reads the directory
  // and steps to the file after it.
  applyKnob(&fixture.host, 4, 0.01, knobMove::step);
  EXPECT_EQ(current(), "b.wav");
  applyKnob(&fixture.host, 4, 0.01, knobMove::step);
  EXPECT_EQ(current(), "c.wav");
  applyKnob(&fixture.host, 4, -0.01, knobMove::step);
  EXPECT_EQ(current(), "b.wav");
  // A pedal scales over the four files; the top end is the last one.
  applyKnob(&fixture.host, 4, 0, knobMove::position);
  EXPECT_EQ(current(), "a.wav");
  applyKnob(&fixture.host, 4, 0.6, knobMove::position);
  EXPECT_EQ(current(), "c.wav");
  applyKnob(&fixture.host, 4, 1, knobMove::position);
  EXPECT_EQ(current(), "d.wav");
}

}  // namespace
