// The main screen's commands driven through uiStep: selection, stepping,
// bypass, removal, Home and End, triggers, the preset keys (also as escape
// sequences), the oscilloscope's passing keys, the trouble counters and
// the redraw of slider lines that effect code moved.
#include <fstream>
#include <iterator>
#include <string>

#include "effects/lastPreset.h"
#include "tests/uiTestHost.h"

namespace {

using uiTest::uiHost;

class Commands : public uiHost {
 protected:
  // The row where slider k of effect i was drawn, and whether it is drawn
  // highlighted as the selection.
  bool highlighted(int i, int k) {
    const int row = fx(i)->sliders[k].screenRow;
    return row > 0 && screen.attrAt(row, host.ui->sliderColumn) == attrPair(5);
  }
};

TEST_F(Commands, ArrowsWalkSlidersAndPagesWalkEffects) {
  add("utility/gain");
  add("delay/echo");
  add("mode");  // sliders 1 and 3: slider 2 does not exist
  draw();
  struct step {
    int key, effect, slider;
  } steps[] = {
      {keyDown, 1, 0}, {keyDown, 1, 1}, {keyDown, 1, 2}, {keyDown, 2, 0}, {keyDown, 2, 2},
      {keyDown, 2, 2},  // the end: nothing further
      {keyUp, 2, 0},   {keyUp, 1, 2},   {keyUp, 1, 1},   {keyPageUp, 0, 0}, {keyPageDown, 1, 1},
      {keyPageDown, 2, 0}, {keyPageDown, 2, 0}, {keyUp, 1, 2}, {keyPageUp, 0, 0}, {keyUp, 0, 0},
  };
  for (const step& s : steps) {
    keys({s.key});
    EXPECT_EQ(host.selectedEffect, s.effect) << "key " << s.key;
    EXPECT_EQ(fx(host.selectedEffect)->selectedSlider, s.slider) << "key " << s.key;
    EXPECT_TRUE(highlighted(s.effect, s.slider)) << "key " << s.key;
    // Exactly one line is highlighted.
    int lit = 0;
    for (int r = 1; r < 21; r++) lit += screen.attrAt(r, 79) == attrPair(5) ? 1 : 0;
    EXPECT_EQ(lit, 1) << "key " << s.key;
  }
}

TEST_F(Commands, LeftAndRightStepTheSelectedSlider) {
  add("utility/gain");  // -24..24 by 0.5
  add("mode");          // Mix: 0..1 without increment
  add("unbounded");     // no range: the step is 0
  add("loops");
  draw();
  keys({keyRight, keyRight, keyRight});
  EXPECT_DOUBLE_EQ(value(0, 0), 1.5);
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): 1.5");
  EXPECT_EQ(screen.attrAt(2, 20), attrPair(5));
  *fx(0)->sliders[0].variable = 23.8;
  keys({keyRight});
  EXPECT_DOUBLE_EQ(value(0, 0), 24);  // held at the top of the range

  host.selectedEffect = 1;
  fx(1)->selectedSlider = 2;
  *fx(1)->sliders[2].variable = 0.005;
  keys({keyLeft});
  EXPECT_DOUBLE_EQ(value(1, 2), 0);
  keys({keyRight});
  EXPECT_DOUBLE_EQ(value(1, 2), 0.01);

  host.selectedEffect = 2;
  keys({keyRight});
  EXPECT_DOUBLE_EQ(value(2, 0), 0.5);

  // A file slider moves one file at a time: the first change only starts
  // the listing; from then on the sorted directory hat, kick, snare.
  host.selectedEffect = 3;
  draw();
  const int row = fx(3)->sliders[0].screenRow;
  const char* const seen[] = {"    Loop: kick", "    Loop: snare", "    Loop: kick", "    Loop: hat"};
  const int pressed[] = {keyRight, keyRight, keyLeft, keyLeft};
  for (int i = 0; i < 4; i++) {
    keys({pressed[i]});
    EXPECT_EQ(screen.textAt(row, 20), seen[i]) << i;
  }
}

TEST_F(Commands, BypassOneAndBypassAll) {
  add("utility/gain");
  add("delay/echo");
  add("modulation/tremolo");
  draw();
  keys({keyPageDown, 'b'});
  EXPECT_EQ(fx(1)->bypassed, 1);
  EXPECT_EQ(screen.textAt(0), "2/3 effects active, preset bank A");
  EXPECT_EQ(screen.textAt(3, 20), "2. BYPASSING: Echo");
  keys({'b'});
  EXPECT_EQ(fx(1)->bypassed, 0);
  keys({'B'});
  EXPECT_EQ(host.bypassAll, 1);
  EXPECT_EQ(screen.textAt(0).substr(0, 33), "BYPASS ALL (Shift+B to toggle) - ");
  EXPECT_EQ(screen.attrAt(1, 20), kAttrBold);
  keys({'B'});
  EXPECT_EQ(host.bypassAll, 0);
  EXPECT_EQ(screen.attrAt(1, 20), attrPair(3) | kAttrBold);
}

TEST_F(Commands, DeleteKeepsASelectionInsideTheQueue) {
  keys({'d'});  // nothing to remove
  EXPECT_EQ(screen.textAt(11), "                  No effects active -- hit A to add an effect");
  add("utility/gain");
  add("delay/echo");
  add("modulation/tremolo");
  host.selectedEffect = 2;
  keys({'D'});
  EXPECT_EQ(queueLength(&host), 2);
  EXPECT_EQ(host.selectedEffect, 1);
  EXPECT_EQ(screen.textAt(0), "2 effects active, preset bank A");
  host.selectedEffect = 0;
  keys({keyDelete});
  EXPECT_EQ(queueLength(&host), 1);
  EXPECT_EQ(host.selectedEffect, 0);
  EXPECT_EQ(fx(0)->name, "delay/echo");
  EXPECT_EQ(screen.textAt(1, 20), "1. Echo");
  keys({'d'});
  EXPECT_EQ(queueLength(&host), 0);
  EXPECT_EQ(host.selectedEffect, 0);
}

TEST_F(Commands, HomeAndEndPickTheFirstAndLastSliders) {
  add("mode");
  add("delay/echo");
  add("mode");
  fx(0)->selectedSlider = 2;
  keys({keyEnd});
  EXPECT_EQ(host.selectedEffect, 2);
  EXPECT_EQ(fx(2)->selectedSlider, 2);
  keys({keyHome});
  EXPECT_EQ(host.selectedEffect, 0);
  EXPECT_EQ(host.ui->firstVisible, 0);
  EXPECT_EQ(fx(0)->selectedSlider, 0);
  EXPECT_TRUE(highlighted(0, 0));
}

TEST_F(Commands, DigitsFireTriggers) {
  type("3");
  EXPECT_EQ(host.triggerPending, 1 << 3);
  type("09");
  EXPECT_EQ(host.triggerPending, 1 << 0 | 1 << 3 | 1 << 9);
}

TEST_F(Commands, FunctionKeysLoadPresetsAndStepBanks) {
  std::filesystem::create_directories(host.presetsDir + "/A");
  std::ofstream(host.presetsDir + "/A/01") << "#two\n0:0:0:utility/gain\n-3 \n0:1:2:delay/echo\n100 20 10 \n";
  // ESC O P is F1, as terminals without F-key entries in terminfo send it.
  keys({27, 'O', 'P'});
  EXPECT_EQ(queueLength(&host), 2);
  EXPECT_EQ(host.selectedEffect, 1);
  EXPECT_EQ(fx(1)->selectedSlider, 2);
  EXPECT_EQ(screen.textAt(0), "2 effects active, preset bank A, last preset A1 'two'");
  EXPECT_EQ(screen.textAt(21).substr(0, 22), "Loaded preset A1 (0KB)");
  EXPECT_TRUE(highlighted(1, 2));
  EXPECT_EQ(host.footDisplayCountdown, 2 * 2 * 44100);
  int bank = -1, slot = -1;
  ASSERT_TRUE(readLastPreset(host.lastPresetPath, &bank, &slot));
  EXPECT_EQ(bank, 0);
  EXPECT_EQ(slot, 1);

  // F7 and F8 act as F11 and F12; banks wrap round.
  keys({functionKey(7)});
  EXPECT_EQ(host.currentBank, 25);
  EXPECT_EQ(screen.textAt(0), "2 effects active, preset bank Z, last preset A1 'two'");
  keys({functionKey(12), functionKey(12)});
  EXPECT_EQ(host.currentBank, 1);
  keys({functionKey(8)});
  EXPECT_EQ(host.currentBank, 2);
  EXPECT_EQ(host.footDisplayCountdown, 0);
  host.footTriggerMode = 1;
  keys({functionKey(11), functionKey(11)});
  EXPECT_EQ(host.currentBank, 0);
  EXPECT_EQ(host.footDisplayCountdown, 2 * 2 * 44100);

  // An empty slot empties the queue.
  keys({functionKey(10)});
  EXPECT_EQ(queueLength(&host), 0);
  EXPECT_EQ(screen.textAt(21), "Preset A10 is empty");
  ASSERT_TRUE(readLastPreset(host.lastPresetPath, &bank, &slot));
  EXPECT_EQ(slot, 10);
}

TEST_F(Commands, TheScopeLetsSliderTriggerAndBypassKeysThrough) {
  add("utility/gain");
  draw();
  keys({ctrlKey('O')});
  EXPECT_EQ(host.uiMode, modeScope);
  EXPECT_EQ(screen.dump(), std::string(24, '\n'));
  keys({keyRight, '4', 'b'});
  EXPECT_EQ(host.uiMode, modeScope);
  EXPECT_DOUBLE_EQ(value(0, 0), 0.5);
  EXPECT_EQ(host.triggerPending, 1 << 4);
  EXPECT_EQ(fx(0)->bypassed, 1);
  // Any other key returns to the main screen and does nothing more: this q
  // does not quit.
  keys({'q'});
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(host.quitRequests, 0);
  EXPECT_EQ(screen.textAt(1, 20), "1. BYPASSING: Simple gain");
}

TEST_F(Commands, CountersAppearWhenTheDeviceLosesCycles) {
  add("utility/gain");
  draw();
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(0), "1 effect active, preset bank A");
  host.overrunCount = 2;
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(0, 73), ":2o:0u:");
  EXPECT_EQ(screen.attrAt(0, 79), attrPair(6));
  EXPECT_EQ(host.ui->shownOverruns, 2);
  host.underrunCount = 13;
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(0, 72), ":2o:13u:");
  // A full redraw draws them again at the next pass.
  draw();
  EXPECT_EQ(screen.textAt(0), "1 effect active, preset bank A");
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(0, 72), ":2o:13u:");
  // Not over a prompt's screen.
  host.uiMode = modeMove;
  draw();
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(0), "1 effect active, preset bank A");
}

TEST_F(Commands, SlidersMovedByEffectCodeAreRedrawnEverySixthPass) {
  add("counter");
  draw();
  *fx(0)->sliders[0].variable = 42;
  fx(0)->changedSliders = 1;
  int passes = 0;
  while (screen.textAt(2, 20) != "    Blocks: 42.0" && passes < 10) {
    uiStep(&host, 1);
    passes++;
  }
  EXPECT_LE(passes, 6);
  EXPECT_EQ(fx(0)->changedSliders, 0);
  // Six passes later, not before.
  *fx(0)->sliders[0].variable = 43;
  fx(0)->changedSliders = 1;
  for (int i = 0; i < 5; i++) uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(2, 20), "    Blocks: 42.0");
  uiStep(&host, 1);
  EXPECT_EQ(screen.textAt(2, 20), "    Blocks: 43.0");
  // Once the passes fall behind the audio (more than 40 ms), every pass
  // from the divider's next turn on.
  host.bytesPer10ms = 1000;
  host.ui->refreshDivider = 1;
  for (int v = 44; v < 47; v++) {
    *fx(0)->sliders[0].variable = v;
    fx(0)->changedSliders = 1;
    host.refreshCountdown = -5000;
    uiStep(&host, 0);
    EXPECT_EQ(screen.textAt(2, 20), "    Blocks: " + std::to_string(v) + ".0");
  }
}

TEST_F(Commands, SetBypassFromEffectCodeRedrawsTheScreen) {
  add("utility/gain");
  draw();
  fx(0)->bypassed = 1;
  host.redrawPending = 1;
  for (int i = 0; i < 6 && host.redrawPending; i++) uiStep(&host, 1);
  EXPECT_EQ(host.redrawPending, 0);
  EXPECT_EQ(screen.textAt(1, 20), "1. BYPASSING: Simple gain");
}

}  // namespace
