// Footboard buttons in the keyboard pass: what each button does on each
// screen (keys, triggers, banks, trigger mode), and what the display shows
// as the pass goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "tests/footFixtures.h"
#include "ui/memoryScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace {

using bytes = std::vector<unsigned char>;

struct buttonCase {
  const char* what;
  int mode;
  int triggerMode;
  int button;       // the button's character, -1 for none
  int key;          // handed on to the screen, kNoKey for none
  int triggers;     // triggerPending afterwards
  int bank;         // currentBank afterwards (it starts at 9, J)
  int modeAfter;
  int triggerModeAfter;
  bytes display;    // sent to the board
};

constexpr int J = 9;
constexpr unsigned char kJ = 0x0F, kK = 0x34, kI = 0x14, kMinus = 0x20;

const buttonCase kButtons[] = {
    // The main screen: presets 1 to 4, banks down and up, trigger mode.
    {"main 1 is F1", modeMain, 0, '1', functionKey(1), 0, J, modeMain, 0, {}},
    {"main 4 is F4", modeMain, 0, '4', functionKey(4), 0, J, modeMain, 0, {}},
    {"main 5 is F11", modeMain, 0, '5', functionKey(11), 0, J, modeMain, 0, {}},
    {"main 6 is F12", modeMain, 0, '6', functionKey(12), 0, J, modeMain, 0, {}},
    {"main 7 enters trigger mode", modeMain, 0, '7', kNoKey, 0, J, modeMain, 1, {kMinus}},
    {"main 7 leaves trigger mode", modeMain, 1, '7', kNoKey, 0, J, modeMain, 0, {kJ}},
    {"main 8, 9, 0 are digits", modeMain, 0, '8', '8', 0, J, modeMain, 0, {}},
    {"main 0 is a digit", modeMain, 1, '0', '0', 0, J, modeMain, 1, {}},
    // Trigger mode: 1 to 6 fire triggers instead.
    {"trigger mode 1", modeMain, 1, '1', kNoKey, 1 << 1, J, modeMain, 1, {}},
    {"trigger mode 6", modeMain, 1, '6', kNoKey, 1 << 6, J, modeMain, 1, {}},
    {"trigger mode in the scope", modeScope, 1, '3', kNoKey, 1 << 3, J, modeScope, 1, {}},
    {"trigger mode in a browser", modeAddEffect, 1, '2', kNoKey, 1 << 2, J, modeAddEffect, 1, {}},
    // ... but not on the preset bank screen, where 7 does nothing at all.
    {"trigger mode, load screen 1", modePresetLoad, 1, '1', functionKey(1), 0, J, modePresetLoad, 1, {}},
    {"trigger mode, save screen 6", modePresetSave, 1, '6', functionKey(12), 0, J, modePresetSave, 1, {}},
    {"load screen 7", modePresetLoad, 0, '7', kNoKey, 0, J, modePresetLoad, 0, {}},
    {"save screen 7", modePresetSave, 1, '7', kNoKey, 0, J, modePresetSave, 1, {}},
    {"load screen 5 is F11", modePresetLoad, 0, '5', functionKey(11), 0, J, modePresetLoad, 0, {}},
    // Editors: 1 to 7 are triggers whatever the trigger mode; 8 is typed.
    {"effect editor 1", modeEffectEditor, 0, '1', kNoKey, 1 << 1, J, modeEffectEditor, 0, {}},
    {"effect editor 7", modeEffectEditor, 0, '7', kNoKey, 1 << 7, J, modeEffectEditor, 0, {}},
    {"data editor 5", modeDataEditor, 1, '5', kNoKey, 1 << 5, J, modeDataEditor, 1, {}},
    {"data editor 8 is typed", modeDataEditor, 0, '8', '8', 0, J, modeDataEditor, 0, {}},
    // Elsewhere 5 and 6 step the bank at once, with wrap-around.
    {"browser 6", modeAddEffect, 0, '6', kNoKey, 0, J + 1, modeAddEffect, 0, {kK}},
    {"browser 5", modeDataBrowser, 0, '5', kNoKey, 0, J - 1, modeDataBrowser, 0, {kI}},
    {"scope 6", modeScope, 0, '6', kNoKey, 0, J + 1, modeScope, 0, {kK}},
    {"value prompt 5", modeValueEntry, 0, '5', kNoKey, 0, J - 1, modeValueEntry, 0, {kI}},
    // ... but not under a question about a preset of the shown bank.
    {"remove question 6", modeRemovePresetFromLoad, 0, '6', kNoKey, 0, J, modeRemovePresetFromLoad, 0, {}},
    {"rename prompt 5", modeRenamePreset, 0, '5', kNoKey, 0, J, modeRenamePreset, 0, {}},
    // 1 to 4 load presets from anywhere: the preset screens and the scope
    // keep their screen, everything else goes back to the main screen.
    {"scope 2", modeScope, 0, '2', functionKey(2), 0, J, modeScope, 0, {}},
    {"save screen 3", modePresetSave, 0, '3', functionKey(3), 0, J, modePresetSave, 0, {}},
    {"remove question 3", modeRemovePresetFromSave, 0, '3', functionKey(3), 0, J, modeRemovePresetFromSave, 0, {}},
    {"browser 3", modeAddEffect, 0, '3', functionKey(3), 0, J, modeMain, 0, {}},
    {"data browser 1", modeDataBrowser, 0, '1', functionKey(1), 0, J, modeMain, 0, {}},
    {"move prompt 4", modeMove, 0, '4', functionKey(4), 0, J, modeMain, 0, {}},
    {"knob prompt 2", modeKnobSelect, 0, '2', functionKey(2), 0, J, modeMain, 0, {}},
    {"rename prompt 1", modeRenamePreset, 0, '1', functionKey(1), 0, J, modeMain, 0, {}},
    {"no button", modeMain, 0, -1, kNoKey, 0, J, modeMain, 0, {}},
};

class FootButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    setUiClock(footTest::fakeClock);
    footTest::fakeMs = 1000000;
    resetKeyDecoder();
    host().ui->screen = &screen;
    host().uiActive = 1;
    host().footDisplayCountdown = 0;
    ASSERT_EQ(footboardOpen(pty.name()), 0);
  }
  void TearDown() override {
    footboardClose();
    setUiClock(nullptr);
    host().ui->screen = nullptr;
  }
  effectHost& host() { return fixture.host; }

  footTest::footPty pty;
  footTest::footHost fixture;
  memoryScreen screen{24, 80};
};

TEST_F(FootButtons, EachButtonOnEachScreen) {
  for (const buttonCase& c : kButtons) {
    SCOPED_TRACE(c.what);
    host().uiMode = c.mode;
    host().footTriggerMode = c.triggerMode;
    host().triggerPending = 0;
    host().currentBank = J;
    host().footDisplayCountdown = 0;
    EXPECT_EQ(footButtonKey(&host(), c.button), c.key);
    EXPECT_EQ(host().triggerPending, c.triggers);
    EXPECT_EQ(host().currentBank, c.bank);
    EXPECT_EQ(host().uiMode, c.modeAfter);
    EXPECT_EQ(host().footTriggerMode, c.triggerModeAfter);
    EXPECT_EQ(host().footDisplayCountdown, 0);
    EXPECT_EQ(pty.displayed(), c.display);
  }
}

TEST_F(FootButtons, BanksWrapAndTheLetterStaysASecondInTriggerMode) {
  host().uiMode = modeAddEffect;
  host().currentBank = 25;
  footButtonKey(&host(), '6');
  EXPECT_EQ(host().currentBank, 0);
  footButtonKey(&host(), '5');
  EXPECT_EQ(host().currentBank, 25);
  EXPECT_EQ(pty.displayed(), (bytes{0x7D, 0x3A}));  // A, Z
  EXPECT_EQ(host().footDisplayCountdown, 0);
  // Button 7 always puts the countdown to rest.
  host().uiMode = modeMain;
  host().footDisplayCountdown = 12345;
  footButtonKey(&host(), '7');
  EXPECT_EQ(host().footDisplayCountdown, 0);
}

TEST_F(FootButtons, LeavingABrowserForAPresetRedrawsTheMainScreen) {
  host().uiMode = modeAddEffect;
  screen.put(5, 0, "browser rows", 0);
  EXPECT_EQ(footButtonKey(&host(), '3'), functionKey(3));
  EXPECT_EQ(host().uiMode, modeMain);
  EXPECT_EQ(screen.textAt(5), "");
  EXPECT_NE(screen.dump().find("No effects active"), std::string::npos);
}

TEST_F(FootButtons, ThePassSendsTheRestingDisplayWhenTheCountdownRunsOut) {
  // The countdown running (or at rest) sends nothing.
  host().footDisplayCountdown = 500;
  uiStep(&host(), 1);
  host().footDisplayCountdown = 0;
  uiStep(&host(), 1);
  EXPECT_TRUE(pty.displayed().empty());
  // Run out: the bank letter, once.
  host().footDisplayCountdown = -1;
  uiStep(&host(), 1);
  uiStep(&host(), 1);
  EXPECT_EQ(pty.displayed(), bytes{kJ});
  EXPECT_EQ(host().footDisplayCountdown, 0);
  // In trigger mode the "-", also when no keys are read in the pass.
  host().footTriggerMode = 1;
  host().footDisplayCountdown = -7;
  uiStep(&host(), 0);
  EXPECT_EQ(pty.displayed(), bytes{kMinus});
}

TEST_F(FootButtons, ThePassReadsTheBoardWhenNoKeyWaits) {
  // Button 7 acts within the pass.
  pty.send({14});
  uiStep(&host(), 1);
  EXPECT_EQ(host().footTriggerMode, 1);
  EXPECT_EQ(pty.displayed(), bytes{kMinus});
  // A typed key goes first; the board is read once the keyboard is quiet.
  footTest::fakeMs += 1000;
  pty.send({8});
  screen.pushKeys("x");
  uiStep(&host(), 1);
  EXPECT_EQ(host().triggerPending, 1 << 1);
  EXPECT_EQ(pty.waiting(), 0);
}

}  // namespace
