// The preset bank screen on an in-memory terminal: the slot summaries, the
// cells at two sizes, moving and paging, banks, loading and saving with the
// files and last_preset checked byte for byte, state saving, removing and
// renaming.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/uiMode.h"
#include "tests/browseFixture.h"
#include "ui/presetBank.h"

namespace {

using browseTest::cells;
using browseTest::screenFixture;
namespace fs = std::filesystem;

// One row per form of slot file: whether the file exists, its content, and the used flag,
// description and effect names the summary should give.
struct summaryCase {
  const char* what;
  bool exists;
  std::string file;
  bool used;
  const char* description;
  std::vector<std::string> names;
};

// Any existing file counts as used, even an empty one. The description is the text after a leading
// "#", or "unnamed" when that line is missing. The names are the part after the last "/" of each
// effect path, at most three, then "..." when more follow. Carriage returns are dropped.
TEST(PresetSummary, DescriptionAndFirstEffects) {
  const std::string two = "0:1:0:gain\n0.5 - - - - - - - \n1:0:2:mod/echo\n1 - - - - - - - \n";
  const std::string pair = "0:0:0:fx\n- - - - - - - - \n";
  const summaryCase cases[] = {
      {"missing", false, "", false, "", {}},
      {"described", true, "#Clean\n" + two, true, "Clean", {"gain", "echo"}},
      {"no description line", true, two, true, "unnamed", {"gain", "echo"}},
      {"three effects", true, pair + pair + pair, true, "unnamed", {"fx", "fx", "fx"}},
      {"four effects", true, pair + pair + pair + pair, true, "unnamed", {"fx", "fx", "fx", "..."}},
      {"five effects", true, "#Big\n" + pair + pair + pair + pair + pair, true, "Big", {"fx", "fx", "fx", "..."}},
      {"empty description", true, "#\n0:0:0:a\n\n", true, "", {"a"}},
      {"empty file", true, "", true, "unnamed", {}},
      {"carriage returns", true, "#Live\r\n0:0:0:dir/tone\r\n0 \r\n", true, "Live", {"tone"}},
      {"a description only", true, "#Just words", true, "Just words", {}},
  };
  // The process id keeps concurrent runs from sharing the file.
  const fs::path path = fs::temp_directory_path() / ("qvsummary" + std::to_string(getpid()));
  for (const summaryCase& c : cases) {
    // Removed before every case, so the missing case finds no file and each written case starts
    // fresh.
    fs::remove(path);
    if (c.exists) browseTest::writeText(path, c.file);
    const presetSlotSummary s = readPresetSlotSummary(path.string());
    EXPECT_EQ(s.used, c.used) << c.what;
    EXPECT_EQ(s.description, c.description) << c.what;
    EXPECT_EQ(s.names, c.names) << c.what;
  }
  fs::remove(path);
}

class PresetScreen : public screenFixture {
 protected:
  void SetUp() override {
    screenFixture::SetUp();
    writeEffect("gain", "Gain");
    writeEffect("echo", "Echo");
    writeEffect("tone", "Tone");
    // Bank J gets slot 1, with a description and two effects, and slot 2, with one undescribed
    // effect; every other slot stays empty.
    bank = root / "presets" / "J";
    writeFile(bank / "01", "#Clean\n0:1:0:gain\n0.5 - - - - - - - \n0:0:0:echo\n1 - - - - - - - \n");
    writeFile(bank / "02", "0:0:0:tone\n0.25 - - - - - - - \n");
  }
  std::vector<unsigned char> lastPreset() {
    // last_preset holds two raw bytes, bank then slot, so J3 reads as 9, 3.
    const std::string bytes = readFile(root / "last_preset");
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }
  fs::path bank;
};

// At 80 columns each row holds two cells, at columns 0 and 40, with cell rows five lines apart
// starting at row 1, so slots 1 to 8 fit. The selected cell's title is colour pair 2 and bold; the
// others are bold only.
TEST_F(PresetScreen, CellsOfTheLoadScreen) {
  type("l");
  EXPECT_EQ(host.uiMode, modePresetLoad);
  EXPECT_EQ(screen.textAt(0), "Preset bank J (F11-F12 to change bank):");
  EXPECT_EQ(pairOf(screen.attrAt(0, 78)), 6);
  EXPECT_EQ(screen.textAt(1), cells({"1: Clean", "2: unnamed"}));
  EXPECT_EQ(screen.attrAt(1, 0), attrPair(2) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 40), kAttrBold);
  EXPECT_EQ(screen.textAt(2), cells({"   gain", "   tone"}));
  EXPECT_EQ(screen.attrAt(2, 3), kAttrPlain);
  EXPECT_EQ(screen.textAt(3), "   echo");
  EXPECT_EQ(screen.textAt(6), cells({"3: <empty>", "4: <empty>"}));
  EXPECT_EQ(screen.textAt(16), cells({"7: <empty>", "8: <empty>"}));
  EXPECT_EQ(screen.textAt(22), "Load preset J1");
  EXPECT_EQ(screen.textAt(23), "Load: F1-F10, enter. Delete: Del. Change description: R");
  EXPECT_EQ(pairOf(screen.attrAt(23, 0)), 1);

  // Down moves one row of cells, two slots: from J1 to J3.
  press(keyDown);
  EXPECT_EQ(screen.textAt(22), "Load preset J3");
  EXPECT_EQ(screen.attrAt(6, 0), attrPair(2) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 0), kAttrBold);
  // End selects slot 10, index 9; presetTop 1 drops the first cell row, so the rows start at slots
  // 3 and 4.
  press(keyEnd);  // slot 10 is below the fourth row of cells: the screen scrolls
  EXPECT_EQ(host.ui->presetTop, 1);
  EXPECT_EQ(screen.textAt(0), "Preset bank J (F11-F12 to change bank):");
  EXPECT_EQ(screen.textAt(1), cells({"3: <empty>", "4: <empty>"}));
  EXPECT_EQ(screen.textAt(16), cells({"9: <empty>", "10: <empty>"}));
  EXPECT_EQ(screen.textAt(22), "Load preset J10");
  press(keyRight);  // nothing past slot 10
  EXPECT_EQ(host.ui->presetCursor, 9);
  press(keyHome);
  EXPECT_EQ(host.ui->presetTop, 0);
  // Escape returns to the main screen, whose row 21 reports the cancel.
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21), "Load preset canceled");
}

// At 120 columns three cells share a row, so Down moves by three and a page is twelve slots,
// clamped to index 9.
TEST_F(PresetScreen, ThreeColumnsOnAWideTerminal) {
  screen.resize(24, 120);
  type("l");
  EXPECT_EQ(screen.textAt(1), cells({"1: Clean", "2: unnamed", "3: <empty>"}));
  press(keyDown);
  EXPECT_EQ(host.ui->presetCursor, 3);
  press(keyPageUp);
  EXPECT_EQ(host.ui->presetCursor, 0);
  press(keyPageDown);  // 3 cells x 4 rows, stopping at slot 10
  EXPECT_EQ(host.ui->presetCursor, 9);
  press(keyPageDown);
  EXPECT_EQ(host.ui->presetCursor, 9);
  // With 40 rows the prompt moves to row 38, the next-to-last row, just as it sits on row 22 at 24
  // rows.
  screen.resize(40, 120);
  press(keyResize);
  EXPECT_EQ(screen.textAt(16), "10: <empty>");
  EXPECT_EQ(screen.textAt(38), "Load preset J10");
}

// F11 steps the bank down and F12 steps it up, stopping at A and Z instead of wrapping; a bank
// change rereads that bank's slot files.
TEST_F(PresetScreen, BanksDoNotWrapHere) {
  host.currentBank = 0;
  type("l");
  press(functionKey(11));
  EXPECT_EQ(host.currentBank, 0);
  press(functionKey(12));
  EXPECT_EQ(screen.textAt(0), "Preset bank B (F11-F12 to change bank):");
  host.currentBank = 25;
  press(functionKey(12));
  EXPECT_EQ(host.currentBank, 25);
  EXPECT_EQ(screen.textAt(0), "Preset bank Z (F11-F12 to change bank):");
  host.currentBank = 10;
  press(functionKey(11));  // back to J: its presets are read again
  EXPECT_EQ(screen.textAt(1), cells({"1: Clean", "2: unnamed"}));
  escape();
  EXPECT_EQ(host.currentBank, 9);  // the bank chosen here stays
}

TEST_F(PresetScreen, LoadingASlot) {
  host.lastPresetBank = 9;
  host.lastPresetSlot = 2;
  // Upper-case L opens with the cursor on the last preset, J2, while F1 then loads slot 1
  // directly.
  type("L");  // opens on the last preset
  EXPECT_EQ(screen.textAt(22), "Load preset J2");
  press(functionKey(1));
  EXPECT_EQ(host.uiMode, modeMain);
  ASSERT_EQ(host.queue.size(), 2u);
  EXPECT_EQ(*host.queue[0]->sliders[0].variable, 0.5);
  EXPECT_EQ(screen.textAt(21), "Loaded preset J1 (0KB)");
  EXPECT_EQ(lastPreset(), std::vector<unsigned char>({9, 1}));
  type("l");
  // The next opening starts on J1, the preset just loaded.
  EXPECT_EQ(screen.textAt(22), "Load preset J1");
  press(keyRight);
  type("\r");
  EXPECT_EQ(host.queue.size(), 1u);
  EXPECT_EQ(host.queue[0]->name, "tone");
  EXPECT_EQ(lastPreset(), std::vector<unsigned char>({9, 2}));
  type("l");
  // Down from J2 lands on the empty J4.
  press(keyDown);
  type("\r");  // an empty slot empties the queue
  EXPECT_TRUE(host.queue.empty());
  EXPECT_EQ(screen.textAt(21), "Preset J4 is empty");
}

TEST_F(PresetScreen, SavingWithADescriptionAndStateSaving) {
  addEffect("gain");
  addEffect("echo");
  type("s");
  EXPECT_EQ(host.uiMode, modePresetSave);
  // The offered description appears with the first key.
  EXPECT_EQ(screen.textAt(22), "Save preset as (save state=on) J1, description:");
  EXPECT_EQ(screen.textAt(23), "Save: F1-F10, enter. Ctrl+T toggles state saving");
  // Two Rights move from J1 to the empty J3, and the description field now shows Clean; five
  // backspaces clear those five letters.
  press(keyRight);
  press(keyRight);
  EXPECT_EQ(screen.textAt(22), "Save preset as (save state=on) J3, description: Clean");
  for (int i = 0; i < 5; i++) press(keyBackspace);
  type("Warm pad");
  // Ctrl+T flips the state-saving flag shown in the prompt; a second press puts it back on.
  press(ctrlKey('T'));
  EXPECT_EQ(screen.textAt(22), "Save preset as (save state=off) J3, description: Warm pad");
  press(ctrlKey('T'));
  EXPECT_EQ(screen.textAt(22), "Save preset as (save state=on) J3, description: Warm pad");
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  // The saved file starts with the typed description; row 0 of the main screen then shows the
  // effect count, the bank and the new last preset.
  EXPECT_EQ(readFile(bank / "03"), "#Warm pad\n0:1:0:gain\n0 - - - - - - - \n0:0:0:echo\n0 - - - - - - - \n");
  EXPECT_EQ(lastPreset(), std::vector<unsigned char>({9, 3}));
  EXPECT_EQ(screen.textAt(21), "Saved to preset J3 (0KB)");
  EXPECT_EQ(screen.textAt(0), "2 effects active, preset bank J, last preset J3 'Warm pad'");
  // Enter saves the highlighted slot; slot 10 is written as 10.
  type("s");
  press(keyEnd);
  // In this mode R is text, not rename: it is appended to the description.
  type("R\r");
  EXPECT_EQ(readFile(bank / "10"), "#Warm padR\n0:1:0:gain\n0 - - - - - - - \n0:0:0:echo\n0 - - - - - - - \n");
  EXPECT_EQ(lastPreset(), std::vector<unsigned char>({9, 10}));
  type("s");
  // Escape from the save screen reports its own cancel message.
  escape();
  EXPECT_EQ(screen.textAt(21), "Save preset canceled");
}

// With no presets directory at all, the save creates presets/J; the description was left empty, so
// the file has no "#" line.
TEST_F(PresetScreen, TheFirstSaveMakesThePresetsDirectory) {
  addEffect("gain");
  fs::remove_all(root / "presets");
  type("s\r");
  EXPECT_EQ(readFile(root / "presets" / "J" / "01"), "0:1:0:gain\n0 - - - - - - - \n");
  EXPECT_EQ(lastPreset(), std::vector<unsigned char>({9, 1}));
}

TEST_F(PresetScreen, AFailedSaveIsNotRememberedAsTheLastPreset) {
  addEffect("gain");
  fs::remove_all(root / "presets");
  // A plain file named presets blocks the save; the error fills the status row and last_preset is
  // never written.
  writeFile(root / "presets", "not a directory");
  type("s\r");
  EXPECT_EQ(screen.textAt(21).substr(0, 20), "Cannot save preset '");
  EXPECT_FALSE(fs::exists(root / "last_preset"));
}

TEST_F(PresetScreen, RemovingAPresetWithItsStateFiles) {
  // Slot 10, the state files 01_0 and 01_1 and an unrelated 01.bak sit beside J1; removing J1 must
  // take only its own state files.
  for (const char* name : {"01_0", "01_1", "10", "01.bak"}) writeFile(bank / name, "0:0:0:gain\n0 \n");
  type("l");
  press(keyDelete);
  EXPECT_EQ(host.uiMode, modeRemovePresetFromLoad);
  EXPECT_EQ(screen.textAt(22), "Remove preset in bank J, slot 1 (y/N)?");
  // n returns to the load screen and keeps the file.
  type("n");
  EXPECT_EQ(host.uiMode, modePresetLoad);
  EXPECT_TRUE(fs::exists(bank / "01"));
  press(keyDelete);
  // Ctrl+L repaints without dropping the question.
  press(ctrlKey('L'));
  EXPECT_EQ(screen.textAt(22), "Remove preset in bank J, slot 1 (y/N)?");
  type("y");
  EXPECT_EQ(host.uiMode, modePresetLoad);
  for (const char* gone : {"01", "01_0", "01_1"}) EXPECT_FALSE(fs::exists(bank / gone)) << gone;
  EXPECT_TRUE(fs::exists(bank / "10"));
  EXPECT_TRUE(fs::exists(bank / "01.bak"));
  EXPECT_EQ(screen.textAt(1), cells({"1: <empty>", "2: unnamed"}));
  // Delete on an empty slot stays in load mode without asking.
  press(keyDelete);  // nothing to remove in an empty slot
  EXPECT_EQ(host.uiMode, modePresetLoad);
  // From the save screen the question returns there.
  escape();
  type("s");
  press(keyRight);
  press(keyDelete);
  EXPECT_EQ(host.uiMode, modeRemovePresetFromSave);
  // Upper-case Y also confirms, and the prompt returns to the save screen it came from.
  type("Y");
  EXPECT_EQ(host.uiMode, modePresetSave);
  EXPECT_FALSE(fs::exists(bank / "02"));
}

TEST_F(PresetScreen, RenamingRewritesOnlyTheDescription) {
  type("l");
  // r opens the rename prompt, filled with the current description.
  type("r");
  EXPECT_EQ(host.uiMode, modeRenamePreset);
  EXPECT_EQ(screen.textAt(22), "Enter new preset description for J1: Clean");
  for (int i = 0; i < 5; i++) press(keyBackspace);
  type("Bright");
  press(ctrlKey('L'));  // the typed text survives a repaint
  EXPECT_EQ(screen.textAt(22), "Enter new preset description for J1: Bright");
  type("\r");
  EXPECT_EQ(host.uiMode, modePresetLoad);
  // Only the first line changes; the effect lines stay byte for byte.
  EXPECT_EQ(readFile(bank / "01"), "#Bright\n0:1:0:gain\n0.5 - - - - - - - \n0:0:0:echo\n1 - - - - - - - \n");
  EXPECT_EQ(screen.textAt(1), cells({"1: Bright", "2: unnamed"}));
  // An unnamed preset starts from an empty description and gains a line.
  press(keyRight);
  // Upper-case R also renames.
  type("R");
  EXPECT_EQ(screen.textAt(22), "Enter new preset description for J2:");
  type("Named\r");
  EXPECT_EQ(readFile(bank / "02"), "#Named\n0:0:0:tone\n0.25 - - - - - - - \n");
  // An empty description is a lone "#".
  type("r");
  for (int i = 0; i < 5; i++) press(keyBackspace);
  type("\r");
  EXPECT_EQ(readFile(bank / "02"), "#\n0:0:0:tone\n0.25 - - - - - - - \n");
  // Once the description is empty, the cell shows "2:" with nothing after it.
  EXPECT_EQ(screen.textAt(1), cells({"1: Bright", "2:"}));
  // ESC leaves the file alone; R does nothing on an empty slot.
  type("r");
  escape();
  EXPECT_EQ(host.uiMode, modePresetLoad);
  EXPECT_EQ(readFile(bank / "02"), "#\n0:0:0:tone\n0.25 - - - - - - - \n");
  press(keyRight);
  // J3 is empty, so r leaves the mode unchanged.
  type("r");
  EXPECT_EQ(host.uiMode, modePresetLoad);
}

}  // namespace
