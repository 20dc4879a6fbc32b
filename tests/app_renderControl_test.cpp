// Reading the timed control of a render: actions, times, control files
// with their comments and line numbers, and the order the list runs in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/render.h"
#include "app/renderControl.h"

namespace {

// One row per action text: whether it parses, and then either the fields its kind fills or a piece
// of the refusal message, matched with find.
struct actionCase {
  const char* text;
  bool ok;
  controlKind kind;
  // What the action names (the fields its kind uses), or a piece of the
  // reason it was refused.
  int effect, slider;
  double value;
  const char* nameOrReason;
  int position;
  bool bypassed;
};

// Accepted rows show the grammar. Leading, trailing and repeated spaces are ignored, but the
// action word is case-sensitive. Slider numbers run 1 to 8, so "1.8" passes and "1.9" fails, and
// effect numbers start at 1. After "fx NAME", a colon brings up to two options: a position from 1
// upward, and b or B for bypassed. Each option may appear once, and spaces before the colon are
// trimmed from the name. Trigger takes 0 to 9.
const actionCase kActions[] = {
    {"preset A3", true, controlKind::preset, 0, 0, 0, "", 0, false},
    {"  preset   b12 ", true, controlKind::preset, 0, 0, 0, "", 0, false},
    {"slider 2.3=-12.5", true, controlKind::slider, 2, 3, -12.5, "", 0, false},
    {"slider 1.8=1e-3", true, controlKind::slider, 1, 8, 0.001, "", 0, false},
    {"bypass 4", true, controlKind::bypass, 4, 0, 0, "", 0, false},
    {"bypassall", true, controlKind::bypassAll, 0, 0, 0, "", 0, false},
    {"fx delay/echo", true, controlKind::addEffect, 0, 0, 0, "delay/echo", 0, false},
    {"fx echo:b", true, controlKind::addEffect, 0, 0, 0, "echo", 0, true},
    {"fx echo:2", true, controlKind::addEffect, 0, 0, 0, "echo", 2, false},
    {"fx echo:3:B", true, controlKind::addEffect, 0, 0, 0, "echo", 3, true},
    {"fx my effect :b", true, controlKind::addEffect, 0, 0, 0, "my effect", 0, true},
    {"remove 1", true, controlKind::remove, 1, 0, 0, "", 0, false},
    {"trigger 0", true, controlKind::trigger, 0, 0, 0, "", 0, false},
    {"trigger 9", true, controlKind::trigger, 0, 0, 0, "", 0, false},

    {"", false, controlKind::preset, 0, 0, 0, "no action", 0, false},
    {"jump 3", false, controlKind::preset, 0, 0, 0, "unknown action 'jump'", 0, false},
    {"Preset A3", false, controlKind::preset, 0, 0, 0, "unknown action 'Preset'", 0, false},
    {"preset 3A", false, controlKind::preset, 0, 0, 0, "bank letter", 0, false},
    {"preset A100", false, controlKind::preset, 0, 0, 0, "bank letter", 0, false},
    {"slider 1.9=0", false, controlKind::preset, 0, 0, 0, "EFFECT.SLIDER=VALUE", 0, false},
    {"slider 0.1=0", false, controlKind::preset, 0, 0, 0, "EFFECT.SLIDER=VALUE", 0, false},
    {"slider 1.1=", false, controlKind::preset, 0, 0, 0, "EFFECT.SLIDER=VALUE", 0, false},
    {"slider 1.1=loud", false, controlKind::preset, 0, 0, 0, "EFFECT.SLIDER=VALUE", 0, false},
    {"slider 1.1=nan", false, controlKind::preset, 0, 0, 0, "EFFECT.SLIDER=VALUE", 0, false},
    {"bypass", false, controlKind::preset, 0, 0, 0, "effect number", 0, false},
    {"bypass 0", false, controlKind::preset, 0, 0, 0, "effect number", 0, false},
    {"bypass -1", false, controlKind::preset, 0, 0, 0, "effect number", 0, false},
    {"bypass 1 2", false, controlKind::preset, 0, 0, 0, "effect number", 0, false},
    {"bypassall 1", false, controlKind::preset, 0, 0, 0, "takes no argument", 0, false},
    {"fx", false, controlKind::preset, 0, 0, 0, "effect name", 0, false},
    {"fx :b", false, controlKind::preset, 0, 0, 0, "effect name", 0, false},
    {"fx echo:x", false, controlKind::preset, 0, 0, 0, "the options are", 0, false},
    {"fx echo:0", false, controlKind::preset, 0, 0, 0, "the options are", 0, false},
    {"fx echo:b:b", false, controlKind::preset, 0, 0, 0, "the options are", 0, false},
    {"fx echo:2:3", false, controlKind::preset, 0, 0, 0, "the options are", 0, false},
    {"remove x", false, controlKind::preset, 0, 0, 0, "effect number", 0, false},
    {"trigger 10", false, controlKind::preset, 0, 0, 0, "0 to 9", 0, false},
    {"trigger", false, controlKind::preset, 0, 0, 0, "0 to 9", 0, false},
};

TEST(RenderControl, ActionsAreReadOrRefusedWithAReason) {
  for (const actionCase& c : kActions) {
    SCOPED_TRACE(c.text);
    controlAction a;
    std::string error;
    ASSERT_EQ(parseControlAction(c.text, &a, &error), c.ok) << error;
    // For a refused action only the reason is checked; the other fields of the row are not
    // compared.
    if (!c.ok) {
      EXPECT_NE(error.find(c.nameOrReason), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.effect, c.effect);
    EXPECT_EQ(a.slider, c.slider);
    EXPECT_DOUBLE_EQ(a.value, c.value);
    EXPECT_EQ(a.name, c.nameOrReason);
    EXPECT_EQ(a.position, c.position);
    EXPECT_EQ(a.bypassed, c.bypassed);
  }
  // Bank, slot and trigger are not in the table, so they are checked here: the letter b gives bank
  // 1, and the slot number is kept as written.
  controlAction a;
  std::string error;
  ASSERT_TRUE(parseControlAction("preset b12", &a, &error));
  EXPECT_EQ(a.bank, 1);
  EXPECT_EQ(a.slot, 12);
  ASSERT_TRUE(parseControlAction("trigger 7", &a, &error));
  EXPECT_EQ(a.trigger, 7);
}

// Times are plain decimal seconds. A unit suffix, hex, nan, inf, a value that overflows a double
// (1e400) and one as large as 1e10 are all refused, while -0 counts as zero.
TEST(RenderControl, TimesArePlainSecondsFromZero) {
  const struct {
    const char* text;
    bool ok;
    double seconds;
  } cases[] = {
      {"0", true, 0},       {"1.5", true, 1.5},  {".25", true, 0.25},    {"2e-1", true, 0.2},
      {"-0", true, 0},      {"-1", false, 0},    {"-0.001", false, 0},   {"", false, 0},
      {"1.5s", false, 0},   {"nan", false, 0},   {"inf", false, 0},      {"0x10", false, 0},
      {"1e400", false, 0},  {"1e10", false, 0},  {"one", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The -7 start shows that an accepted time really overwrote the output.
    double seconds = -7;
    std::string error;
    ASSERT_EQ(parseControlSeconds(c.text, &seconds, &error), c.ok) << error;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(seconds, c.seconds);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string error;
  double seconds = 0;
  // A negative time is refused with a reason naming it as negative, unlike the other refusals,
  // which only need some message.
  parseControlSeconds("-2", &seconds, &error);
  EXPECT_NE(error.find("negative"), std::string::npos) << error;
}

TEST(RenderControl, ControlFileSkipsCommentsAndBlankLinesAndNamesTheBadLine) {
  // Comments may follow an action after '#'. Blank, whitespace-only and comment lines are skipped
  // but still counted. A tab works as a separator, and a trailing carriage return is dropped.
  const std::string text =
      "# a switch, then a knob\n"
      "\n"
      "1.5 preset A3   # the chorus\n"
      "   \t\n"
      "2\tslider 1.2=0.5\r\n"
      "0.5 bypassall\n";
  std::vector<timedAction> list;
  std::string error;
  ASSERT_TRUE(parseControlText(text, "song.txt", &list, &error)) << error;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].seconds, 1.5);
  EXPECT_EQ(list[0].action.kind, controlKind::preset);
  EXPECT_EQ(list[0].origin, "song.txt: line 3");
  EXPECT_EQ(list[1].action.kind, controlKind::slider);
  EXPECT_EQ(list[1].origin, "song.txt: line 5");
  // Parsing keeps file order; the earlier 0.5 entry stays last until the list is scheduled.
  EXPECT_EQ(list[2].seconds, 0.5);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"1 bypassall\n2 fly away\n", "song.txt: line 2: unknown action 'fly'"},
      {"1 bypassall\n\n# x\n-1 bypassall\n", "song.txt: line 4: the time -1 is negative"},
      {"soon bypassall\n", "song.txt: line 1: the time 'soon' is not a number of seconds"},
      {"1\n", "song.txt: line 1: no action after the time"},
      {"1 bypass 0\n", "song.txt: line 1: bypass needs an effect number"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    std::vector<timedAction> none;
    std::string why;
    EXPECT_FALSE(parseControlText(b.text, "song.txt", &none, &why));
    // rfind with position 0 passes only when the reason starts with the expected text, so the
    // "file: line N:" prefix is checked too.
    EXPECT_EQ(why.rfind(b.error, 0), 0u) << why;
  }
}

TEST(RenderControl, ScheduleRunsByTimeAndInGivenOrderAtOneTime) {
  std::vector<timedAction> list;
  std::string error;
  ASSERT_TRUE(parseControlAt("2", "remove 1", &list, &error));
  ASSERT_TRUE(parseControlAt("1", "fx echo", &list, &error));
  ASSERT_TRUE(parseControlText("1 slider 2.1=3\n0 bypassall\n1 trigger 4\n", "c", &list, &error));
  const std::vector<timedAction> schedule = controlSchedule(list);
  std::vector<std::string> order;
  for (const timedAction& t : schedule) order.push_back(t.origin);
  EXPECT_EQ(order, (std::vector<std::string>{"c: line 2", "-at 1 fx echo", "c: line 1", "c: line 3",
                                             "-at 2 remove 1"}));
}

// The render's command line takes the options in any order among the
// others, and refuses a bad one with the option in the reason.
TEST(RenderControl, RenderCommandLineTakesTheControlOptions) {
  // Fourteen arguments: two -at pairs of time and action, -xfade 0 and -spillover 1.25, mixed
  // among each other after the input and output files.
  const char* argv[] = {"quarvelle", "-render",    "in.wav", "out.wav", "-at",   "1.5",
                        "preset A2", "-xfade",     "0",      "-at",     "0.5",   "bypass 1",
                        "-spillover", "1.25"};
  renderJob job;
  std::string error;
  ASSERT_TRUE(parseRenderCommandLine(14, argv, &job, &error)) << error;
  // The control list keeps command-line order; the 0.5 entry is second, not sorted to the front.
  ASSERT_EQ(job.control.size(), 2u);
  EXPECT_EQ(job.control[0].action.kind, controlKind::preset);
  EXPECT_EQ(job.control[1].seconds, 0.5);
  EXPECT_EQ(job.xfadeMs, 0);
  EXPECT_EQ(job.spilloverSeconds, 1.25);
  EXPECT_TRUE(wantsRender(14, argv));

  renderJob defaults;
  // With argc 4 only the render and its two files are read, so this shows the defaults: a 20 ms
  // crossfade and 3 seconds of spillover.
  ASSERT_TRUE(parseRenderCommandLine(4, argv, &defaults, &error));
  EXPECT_EQ(defaults.xfadeMs, 20);
  EXPECT_EQ(defaults.spilloverSeconds, 3);

  const struct {
    std::vector<const char*> args;
    const char* error;
  } bad[] = {
      {{"-at", "1"}, "-at needs a time and an action"},
      {{"-at", "x", "bypassall"}, "-at x bypassall: the time 'x'"},
      {{"-at", "1", "bypass"}, "-at 1 bypass: bypass needs an effect number"},
      {{"-xfade", "-5"}, "-xfade needs whole milliseconds"},
      {{"-xfade", "2.5"}, "-xfade needs whole milliseconds"},
      {{"-spillover", "soon"}, "-spillover needs seconds"},
      {{"-control", "/nonexistent/song.txt"}, "-control /nonexistent/song.txt: cannot read the file"},
  };
  for (const auto& b : bad) {
    // Each bad option follows the same four valid arguments, so the refusal can only come from the
    // option, and its reason must begin with that option.
    std::vector<const char*> args = {"quarvelle", "-render", "in.wav", "out.wav"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    SCOPED_TRACE(b.error);
    renderJob refused;
    std::string why;
    EXPECT_FALSE(parseRenderCommandLine(static_cast<int>(args.size()), args.data(), &refused, &why));
    EXPECT_EQ(why.rfind(b.error, 0), 0u) << why;
  }
  // An action that reads "-render" is the action's, not a render request.
  const char* notRender[] = {"quarvelle", "-at", "1", "-render"};
  EXPECT_FALSE(wantsRender(4, notRender));
}

}  // namespace
