// MIDI acting on the program, from the bytes an input delivers to what the
// screen and the files show: learn on the knob prompt (and the map file it
// writes), controllers turning their knobs, Bank Select and Program Change
// on each screen, notes firing triggers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/presetSave.h"
#include "midi/midiControl.h"
#include "tests/uiTestHost.h"

namespace {

namespace fs = std::filesystem;

class MidiApply : public uiTest::uiHost {
 protected:
  void SetUp() override {
    uiHost::SetUp();
    control.mapPath = midiMapPath(host.rootDir);
  }
  // The bytes as the JACK input hands them over, acted on as in a pass.
  void midi(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(control.jack.ring.push(bytes.data(), bytes.size()));
    drainMidi(&host, &control);
  }
  static std::string readText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "(none)";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string mapFile() { return readText(control.mapPath); }
  bool onScreen(const std::string& text) { return screen.dump().find(text) != std::string::npos; }
  // Selects slider k of effect i and opens the knob prompt on it.
  void promptOn(int i, int k) {
    host.selectedEffect = i;
    fx(i)->selectedSlider = k;
    draw();
    keys({'K'});
    ASSERT_EQ(host.uiMode, modeKnobSelect);
  }

  midiControl control;
};

constexpr const char* kDefaultMap = "21 1\n22 2\n23 3\n24 4\n25 5\n26 6\n27 7\n28 8\n";

TEST_F(MidiApply, LearnAnswersTheKnobPrompt) {
  enum mapKind { stored, unreadable, unwritable };
  struct learnCase {
    const char* what;
    std::vector<int> wideKnobs;  // knobs of the other effect's eight sliders
    int ownKnob;                 // the prompted slider's knob before
    int controller;
    mapKind map;
    int knobAfter;
    std::string message;
    std::string fileAfter;
  } cases[] = {
      {"a new controller takes the lowest knob no slider uses", {1, 2, 0, 5, 0, 0, 0, 0}, 0, 74, stored, 3,
       "CC 74 -> knob 3", std::string(kDefaultMap) + "74 3\n"},
      {"the prompted slider's own knob counts as free", {0, 2, 0, 0, 0, 0, 0, 0}, 1, 74, stored, 1,
       "CC 74 -> knob 1", std::string(kDefaultMap) + "74 1\n"},
      {"a mapped controller gives its knob, shared or not", {1, 2, 0, 0, 0, 0, 0, 0}, 0, 22, stored, 2,
       "CC 22 -> knob 2", "(none)"},
      {"no knob free: the prompt closes, nothing is learned", {1, 2, 3, 4, 5, 6, 7, 8}, 0, 74, stored, 0,
       "No free knob for CC 74: all eight are in use", "(none)"},
      {"a map that could not be read is not overwritten", {}, 0, 74, unreadable, 1,
       "CC 74 -> knob 1 (not saved: the MIDI map file could not be read)", "(none)"},
      {"a map that cannot be written says so", {}, 0, 74, unwritable, 1, "CC 74 -> knob 1 (cannot write '", "(none)"},
  };
  add("wide");
  add("utility/gain");
  const std::string storedPath = control.mapPath;
  for (const learnCase& c : cases) {
    SCOPED_TRACE(c.what);
    control.map = midiMap{};
    control.mapPath = c.map == stored ? storedPath : c.map == unreadable ? "" : root + "/missing/midi_map";
    fs::remove(storedPath);
    for (int k = 0; k < 8; k++) fx(0)->sliders[k].knob = k < static_cast<int>(c.wideKnobs.size()) ? c.wideKnobs[k] : 0;
    fx(1)->sliders[0].knob = c.ownKnob;
    promptOn(1, 0);
    midi({0xB0, static_cast<uint8_t>(c.controller), 64});
    EXPECT_EQ(host.uiMode, modeMain);
    EXPECT_EQ(fx(1)->sliders[0].knob, c.knobAfter ? c.knobAfter : c.ownKnob);
    EXPECT_EQ(std::string(host.statusText).substr(0, c.message.size()), c.message);
    EXPECT_TRUE(onScreen(c.message)) << screen.dump();
    EXPECT_EQ(control.map.knobOf(c.controller), c.knobAfter) << "the map in memory";
    control.mapPath = storedPath;
    EXPECT_EQ(mapFile(), c.fileAfter);
  }
}

TEST_F(MidiApply, ALearnedControllerTurnsItsKnobAfterwards) {
  add("utility/gain");
  add("delay/echo");
  fx(1)->sliders[1].knob = 1;  // feedback, 0 to 95
  promptOn(0, 0);
  // One sweep of a new controller: the first value learns, the rest move.
  midi({0xB0, 74, 10, 74, 127});
  EXPECT_EQ(fx(0)->sliders[0].knob, 2);
  EXPECT_DOUBLE_EQ(value(0, 0), 24);
  EXPECT_EQ(screen.textAt(2, 20), " <2>Gain (dB): 24.0");
  // The default controller of the same knob moves it too; knob 1's
  // controller moves only the echo.
  midi({0xB0, 22, 0, 21, 127});
  EXPECT_DOUBLE_EQ(value(0, 0), -24);
  EXPECT_DOUBLE_EQ(value(1, 1), 95);
  EXPECT_EQ(screen.textAt(2, 20), " <2>Gain (dB): -24.0");
  // Away from the prompt an unmapped controller does nothing.
  midi({0xB0, 75, 0});
  EXPECT_DOUBLE_EQ(value(0, 0), -24);
  EXPECT_EQ(mapFile(), std::string(kDefaultMap) + "74 2\n");
}

// Presets A4 (gain), B4 (echo) and C4 (tremolo).
class MidiPresets : public MidiApply {
 protected:
  void SetUp() override {
    MidiApply::SetUp();
    const char* effects[] = {"utility/gain", "delay/echo", "modulation/tremolo"};
    for (int bank = 0; bank < 3; bank++) {
      while (queueLength(&host)) queueRemove(&host, 0);
      add(effects[bank]);
      ASSERT_TRUE(presetSave(&host, bank, 4, 0, effects[bank]));
    }
    while (queueLength(&host)) queueRemove(&host, 0);
    host.lastPresetBank = host.lastPresetSlot = -1;
    host.statusText[0] = 0;
    b4Text = readText(b4Path());
    draw();
  }
  std::string b4Path() { return host.presetsDir + "/B/04"; }
  std::string b4Text;
  std::string loaded() { return queueLength(&host) ? fx(0)->name : "(nothing)"; }
};

TEST_F(MidiPresets, ProgramChangesLoadTheSlotOfTheBankBankSelectPicked) {
  struct step {
    std::vector<uint8_t> bytes;
    int bank;            // currentBank afterwards
    const char* effect;  // the first effect of the queue afterwards
    const char* status;  // the start of the message line
  } steps[] = {
      // From bank F: the explicit bank A is loaded, and becomes current.
      {{0xC0, 3}, 0, "utility/gain", "Loaded preset A4"},
      // Bank Select switches the bank at once, as F12 would.
      {{0xB0, 0, 1}, 1, "utility/gain", "Loaded preset A4"},
      {{0xC0, 3}, 1, "delay/echo", "Loaded preset B4"},
      // Programs past 9 run on into the following banks.
      {{0xC0, 13}, 2, "modulation/tremolo", "Loaded preset C4"},
      // Past Z10 nothing happens; a bank past Z is no bank.
      {{0xB0, 0, 25, 0xC0, 10}, 25, "modulation/tremolo", "Loaded preset C4"},
      {{0xB0, 0, 26, 0xC0, 0}, 25, "(nothing)", "Preset Z1 is empty"},
  };
  host.currentBank = 5;
  for (const step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.bytes));
    midi(s.bytes);
    EXPECT_EQ(host.currentBank, s.bank);
    EXPECT_EQ(loaded(), s.effect);
    EXPECT_EQ(std::string(host.statusText).substr(0, std::string(s.status).size()), s.status);
  }
  EXPECT_EQ(screen.textAt(0), "0 effects active, preset bank Z, last preset Z1");
  // The last load is what the next start brings back.
  midi({0xB0, 0, 1, 0xC0, 3});
  EXPECT_EQ(host.lastPresetBank, 1);
  EXPECT_EQ(host.lastPresetSlot, 4);
  EXPECT_TRUE(onScreen("Loaded preset B4")) << screen.dump();
  EXPECT_EQ(screen.textAt(0), "1 effect active, preset bank B, last preset B4 'delay/echo'");
}

TEST_F(MidiPresets, BanksAndProgramsOnEachScreen) {
  struct screenCase {
    const char* what;
    int mode;
    int bankAfter;   // after Bank Select B (from bank A)
    bool loads;      // Program Change 3 then loads B4
    int modeAfter;
  } cases[] = {
      {"main screen", modeMain, 1, true, modeMain},
      {"scope view", modeScope, 1, true, modeScope},
      {"add-effect browser", modeAddEffect, 1, true, modeMain},
      {"data browser", modeDataBrowser, 1, true, modeMain},
      {"knob prompt", modeKnobSelect, 1, true, modeMain},
      {"value prompt", modeValueEntry, 1, true, modeMain},
      {"load screen", modePresetLoad, 1, true, modeMain},
      {"save screen: a program change loads, never saves", modePresetSave, 1, true, modeMain},
      {"effect editor", modeEffectEditor, 1, false, modeEffectEditor},
      {"data editor", modeDataEditor, 1, false, modeDataEditor},
      {"remove effect file question", modeRemoveEffectFile, 1, false, modeRemoveEffectFile},
      {"remove preset question", modeRemovePresetFromLoad, 0, false, modeRemovePresetFromLoad},
      {"rename preset prompt", modeRenamePreset, 0, false, modeRenamePreset},
  };
  for (const screenCase& c : cases) {
    SCOPED_TRACE(c.what);
    while (queueLength(&host)) queueRemove(&host, 0);
    host.currentBank = 0;
    host.uiMode = c.mode;
    midi({0xB0, 0, 1});
    EXPECT_EQ(host.currentBank, c.bankAfter);
    EXPECT_EQ(control.bankBase, 1);
    midi({0xC0, 3});
    EXPECT_EQ(loaded(), c.loads ? "delay/echo" : "(nothing)");
    EXPECT_EQ(host.uiMode, c.modeAfter);
    EXPECT_EQ(host.currentBank, c.loads ? 1 : c.bankAfter);
    // The preset files are left as they were: nothing was saved over B4.
    EXPECT_EQ(readText(b4Path()), b4Text);
  }
}

TEST_F(MidiApply, NotesFireTriggersOnEveryScreen) {
  for (int mode : {modeMain, modeEffectEditor, modeAddEffect, modeRemovePresetFromSave}) {
    SCOPED_TRACE(mode);
    host.uiMode = mode;
    host.triggerPending = 0;
    // C4, E4 and A4 in running status, then what fires nothing: B3, A#4,
    // C4 at velocity 0 (a Note Off) and a real Note Off.
    midi({0x90, 60, 100, 64, 1, 69, 127, 59, 100, 70, 100, 60, 0, 0x80, 61, 64});
    EXPECT_EQ(host.triggerPending, 1 << 0 | 1 << 4 | 1 << 9);
    EXPECT_EQ(host.uiMode, mode);
  }
}

}  // namespace
