// Timed control of a render (-at, -control), through the real program:
// every action lands on its exact frame, a bad list ends the render before
// it writes anything, and the same command gives the same output.
//
// Then the measure of live control without clicks: a 220 Hz sine at half
// scale with one action about 1.5 s in. The largest second difference within
// 50 ms after the action may be at most three times the largest the output
// shows where it is steady (the half second before the action and the last
// half second). A step leaves hundreds of times that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fx_support.h"

namespace {

using fx::audio;

constexpr int kRate = 48000;

void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// A root directory with the shipped effects, two presets that differ only
// by 6 dB of the shipped gain (A1 at 0 dB, A2 at -6 dB), and two test
// effects: a gain that jumps to a new value (as the shipped one did before
// it learned to glide) and one that plays the trigger value as its output.
class controlRoot {
 public:
  controlRoot() {
    std::filesystem::copy(fx::checkoutRoot() + "/effects", dir_.path("effects"),
                          std::filesystem::copy_options::recursive);
    writeText(dir_.path("effects/test/rawgain"),
              "desc:Gain without smoothing\n"
              "slider1:0<-24,24,0.5>Gain (dB)\n"
              "@slider\n"
              "g = 10 ^ (slider1 / 20);\n"
              "@sample\n"
              "spl0 *= g;\n"
              "spl1 *= g;\n");
    writeText(dir_.path("effects/test/showtrigger"),
              "desc:The trigger value as the output\n"
              "@block\n"
              "t = trigger;\n"
              "@sample\n"
              "spl0 = t;\n"
              "spl1 = t;\n");
    writeText(dir_.path("presets/A/01"), "#Unity\n0:1:0:utility/gain\n0 - - - - - - - \n");
    writeText(dir_.path("presets/A/02"), "#6 dB down\n0:1:0:utility/gain\n-6 - - - - - - - \n");
  }
  fx::renderSetup setup(const std::string& preset = "") const { return {dir_.dir(), "", preset}; }
  std::string path(const std::string& name) const { return dir_.path(name); }

 private:
  filesTest::scratchDir dir_;
};

double decibels(double dB) { return std::pow(10.0, dB / 20); }

// Frame by frame, out is in times the factor that holds at that frame.
template <typename factorAt>
void expectScaled(const audio& in, const audio& out, factorAt factor) {
  ASSERT_EQ(out.frames(), in.frames());
  int reported = 0;
  for (size_t i = 0; i < in.frames() && reported < 5; i++) {
    const double want = in.l[i] * factor(i);
    if (std::abs(out.l[i] - want) > 1e-6 || std::abs(out.r[i] - in.r[i] * factor(i)) > 1e-6) {
      ADD_FAILURE() << "frame " << i << ": " << out.l[i] << ", expected " << want;
      reported++;
    }
  }
}

TEST(LiveControl, ActionLandsOnItsExactFrame) {
  const controlRoot root;
  const audio in = fx::sine(kRate, 0.05, 220, 0.5);
  // Blocks of 1000 frames; the action falls at frame 504, inside one.
  const fx::rendered r = fx::render(in, {"-fx", "rawgain", "-bufsize", "8000", "-at", "0.0105", "slider 1.1=-6"},
                                    root.setup());
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.out.l[503], in.l[503]);
  EXPECT_NE(r.out.l[504], in.l[504]);
  expectScaled(in, r.out, [](size_t i) { return i < 504 ? 1.0 : decibels(-6); });
}

// One control file with every action but the preset, each changing what
// is heard in its own way.
TEST(LiveControl, EveryActionWorksAsItsKeyDoes) {
  const controlRoot root;
  const std::string control = root.path("song.txt");
  writeText(control,
            "# bypassing, adding, removing and triggering\n"
            "0.1 bypass 1\n"
            "0.2 bypass 1\n"
            "\n"
            "0.3 fx rawgain:b   # after the first\n"
            "0.3 slider 2.1=-6\n"
            "0.4 bypass 2\n"
            "0.5 bypassall\n"
            "0.6 bypassall\n"
            "0.7 remove 1\n"
            "0.8 fx showtrigger:1\n"
            "0.85 trigger 3\n");
  const audio in = fx::sine(kRate, 1.0, 220, 0.5);
  const fx::rendered r = fx::render(in, {"-fx", "rawgain", "-slider", "1.1=-6", "-control", control}, root.setup());
  ASSERT_TRUE(r.ok) << r.messages;
  const double half = decibels(-6);
  auto at = [](double seconds) { return static_cast<size_t>(seconds * kRate); };
  // Until 0.8 s both effects act on the input.
  expectScaled(in.slice(0, at(0.8)), r.out.slice(0, at(0.8)), [&](size_t i) {
    if (i < at(0.1)) return half;
    if (i < at(0.2)) return 1.0;
    if (i < at(0.4)) return half;
    if (i < at(0.5)) return half * half;
    if (i < at(0.6)) return 1.0;
    if (i < at(0.7)) return half * half;
    return half;
  });
  // The trigger effect went first; it plays its trigger value, 8 for bit 3,
  // for the one block that got it (4096 frames), 0 before and after, and the
  // gain after it halves that.
  for (size_t i = at(0.8); i < in.frames(); i++) {
    const double want = i >= at(0.85) && i < at(0.85) + 4096 ? 8 * half : 0;
    ASSERT_NEAR(r.out.l[i], want, 1e-6) << "frame " << i;
  }
}

TEST(LiveControl, PresetActionLoadsThePreset) {
  const controlRoot root;
  const audio in = fx::sine(kRate, 0.5, 220, 0.5);
  const fx::rendered r = fx::render(in, {"-at", "0.2", "preset A2"}, root.setup("A1"));
  ASSERT_TRUE(r.ok) << r.messages;
  const size_t settled = static_cast<size_t>(0.3 * kRate);
  EXPECT_NEAR(fx::peak(r.out.l, 0, static_cast<size_t>(0.2 * kRate)), 0.5, 1e-3);
  EXPECT_NEAR(fx::peak(r.out.l, settled), 0.5 * decibels(-6), 1e-3);
}

TEST(LiveControl, BadControlEndsTheRenderBeforeItStarts) {
  const controlRoot root;
  const std::string control = root.path("song.txt");
  writeText(control, "# two removes of one effect\n0.1 remove 1\n\n0.2 remove 1\n");
  const std::string missing = root.path("missing.txt");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-at", "0.1", "bypass 2"}, "-at 0.1 bypass 2: there is no effect 2"},
      {{"-control", control}, control + ": line 4: there is no effect 1 (the queue holds 0 then)"},
      {{"-at", "0.1", "slider 1.5=0"}, "-at 0.1 slider 1.5=0: effect 1 has no slider 5"},
      {{"-at", "0.1", "fx nosuch"}, "-at 0.1 fx nosuch: no effect 'nosuch'"},
      {{"-at", "0.1", "jump 2"}, "-at 0.1 jump 2: unknown action 'jump'"},
      {{"-at", "-1", "bypass 1"}, "-at -1 bypass 1: the time -1 is negative"},
      {{"-at", "0.1", "preset A3", "-at", "0.2", "bypass 1"}, "-at 0.2 bypass 1: there is no effect 1"},
      // At one time the actions run in the order given: the slider's
      // effect is not there yet.
      {{"-at", "0.1", "slider 2.1=0", "-at", "0.1", "fx rawgain"}, "-at 0.1 slider 2.1=0: there is no effect 2"},
      {{"-control", missing}, "-control " + missing + ": cannot read the file"},
  };
  const audio in = fx::sine(kRate, 0.3, 220, 0.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"-fx", "rawgain"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const fx::rendered r = fx::render(in, args, root.setup());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.outputExists);
    // One line, the place and the reason first.
    EXPECT_EQ(r.messages.rfind("quarvelle: " + c.message, 0), 0u) << r.messages;
    EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), 1) << r.messages;
  }
  // The same actions in the other order are fine.
  const fx::rendered r =
      fx::render(in, {"-fx", "rawgain", "-at", "0.1", "fx rawgain", "-at", "0.1", "slider 2.1=0"}, root.setup());
  EXPECT_TRUE(r.ok) << r.messages;
}

TEST(LiveControl, SameCommandSameOutputAndNoActionNoChange) {
  const controlRoot root;
  const audio in = fx::sine(kRate, 1.0, 220, 0.5);
  const std::vector<std::string> args = {"-fx", "echo",  "-at", "0.25", "preset A2",   "-at", "0.4", "fx chorus",
                                         "-at", "0.55", "slider 2.1=30", "-at",  "0.7", "remove 1"};
  const fx::rendered first = fx::render(in, args, root.setup("A1")), second = fx::render(in, args, root.setup("A1"));
  ASSERT_TRUE(first.ok) << first.messages;
  ASSERT_TRUE(second.ok) << second.messages;
  EXPECT_EQ(first.out.l, second.out.l);
  EXPECT_EQ(first.out.r, second.out.r);

  // A trigger nothing listens to still cuts the block there; effects that
  // work sample by sample give what they give without it.
  const std::vector<std::string> chain = {"-fx", "gain", "-fx", "echo", "-slider", "1.1=-3"};
  std::vector<std::string> triggered = chain;
  triggered.insert(triggered.end(), {"-at", "0.3711", "trigger 6"});
  const fx::rendered plain = fx::render(in, chain, root.setup()), cut = fx::render(in, triggered, root.setup());
  ASSERT_TRUE(plain.ok && cut.ok) << plain.messages << cut.messages;
  EXPECT_EQ(plain.out.l, cut.out.l);
  EXPECT_EQ(plain.out.r, cut.out.r);
}

// The measure. The slider rows need the effects to glide; the last row, a
// gain that jumps with the crossfade off, shows that the measure sees a
// step. Switches of whole effects (a preset, a bypass, an added or removed
// effect) join the table when they crossfade.
// 1.5 s and a quarter period of the sine: the action falls on its crest,
// where a switch in level leaves the largest step.
constexpr size_t kEvent = 72055, kHalf = kRate / 2, kNear = kRate / 20;

std::string eventTime() {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", static_cast<double>(kEvent) / kRate);
  return text;
}

struct eventCase {
  const char* what;
  const char* preset;  // "" for none
  std::vector<std::string> args;
  bool showsStep;
};

std::vector<eventCase> eventCases() {
  const std::string t = eventTime();
  return {
      {"gain 0 to -12 dB", "", {"-fx", "gain", "-at", t, "slider 1.1=-12"}, false},
      {"tremolo depth 50 to 100%", "", {"-fx", "tremolo", "-slider", "1.2=50", "-at", t, "slider 1.2=100"}, false},
      {"filter cutoff 1000 to 250 Hz", "", {"-fx", "filter", "-slider", "1.2=1000", "-at", t, "slider 1.2=250"}, false},
      {"compressor threshold -20 to -40 dB",
       "",
       {"-fx", "compressor", "-slider", "1.3=0.5", "-at", t, "slider 1.1=-40"},
       false},
      {"unsmoothed gain, no crossfade", "", {"-xfade", "0", "-fx", "rawgain", "-at", t, "slider 1.1=-12"}, true},
  };
}

TEST(LiveControl, ActionsLeaveNoStep) {
  const controlRoot root;
  const audio in = fx::sine(kRate, 2.5, 220, 0.5);
  for (const eventCase& c : eventCases()) {
    SCOPED_TRACE(c.what);
    const fx::rendered r = fx::render(in, c.args, root.setup(c.preset));
    ASSERT_TRUE(r.ok) << r.messages;
    ASSERT_EQ(r.out.frames(), in.frames());
    ASSERT_TRUE(fx::allFinite(r.out));
    const double near = fx::largestSecondDifference(r.out, kEvent, kEvent + kNear);
    const double steady = std::max(fx::largestSecondDifference(r.out, kEvent - kHalf, kEvent),
                                   fx::largestSecondDifference(r.out, r.out.frames() - kHalf, r.out.frames()));
    ASSERT_GT(steady, 0);
    std::printf("  %-36s near %.3g steady %.3g ratio %.2f\n", c.what, near, steady, near / steady);
    if (c.showsStep) {
      EXPECT_GT(near, 3 * steady) << "ratio " << near / steady;
    } else {
      EXPECT_LE(near, 3 * steady) << "near the action " << near << ", steady " << steady << ", ratio "
                                  << near / steady;
    }
  }
}

}  // namespace
