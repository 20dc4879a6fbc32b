// The demo presets shipped in presets/A: each loads every one of its
// effects cleanly, is written exactly as the program itself would save it,
// and renders through -preset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "effects/effectInstance.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"
#include "tests/files_fixtures.h"
#include "tests/fx_support.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings byte for byte, because the saved preset is compared with the
// shipped file as raw text.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Slots of bank A that hold a shipped preset.
std::vector<int> shippedSlots() {
  std::vector<int> slots;
  // Slot files are named with two zero-padded digits, 01 to 99; slots come out in ascending order.
  for (int slot = 1; slot <= 99; slot++) {
    char name[8];
    std::snprintf(name, sizeof name, "%02d", slot);
    if (fs::exists(fs::path(fx::checkoutRoot()) / "presets/A" / name)) slots.push_back(slot);
  }
  return slots;
}

TEST(FxPresets, BankAHoldsAtLeastFiveChainsStartingAtA1) {
  const std::vector<int> slots = shippedSlots();
  ASSERT_GE(slots.size(), 5u);
  // Because the list is ascending, this holds only if slots 1 to 5 all exist, with no gap.
  for (int i = 0; i < 5; i++) EXPECT_EQ(slots[i], i + 1);
}

TEST(FxPresets, EveryPresetLoadsCleanlyAndSavesBackToTheSameText) {
  filesTest::scratchDir out;
  for (int slot : shippedSlots()) {
    SCOPED_TRACE(slot);
    fx::liveChain chain;
    // Bank 0 is the one whose status text reads "Loaded preset A…".
    ASSERT_TRUE(presetLoad(&chain.host(), 0, slot));
    const std::string status = chain.host().statusText;
    // rfind with position 0 matches only at the start, so this is a prefix test on the status
    // text.
    EXPECT_EQ(status.rfind("Loaded preset A" + std::to_string(slot) + " (", 0), 0u) << status;
    ASSERT_FALSE(chain.host().queue.empty());
    for (effectInstance* e : chain.host().queue) {
      for (int flag : e->sectionError) EXPECT_EQ(flag, 0) << e->name;
      EXPECT_FALSE(e->description.empty()) << e->name;
    }
    EXPECT_FALSE(std::string(chain.host().lastPresetDesc).empty());
    // The program's own save writes the same bytes.
    chain.host().presetsDir = out.dir();
    ASSERT_TRUE(presetSave(&chain.host(), 0, slot, 0, chain.host().lastPresetDesc));
    char name[8];
    std::snprintf(name, sizeof name, "%02d", slot);
    EXPECT_EQ(readText(fs::path(out.dir()) / "A" / name),
              readText(fs::path(fx::checkoutRoot()) / "presets/A" / name));
  }
}

TEST(FxPresets, EveryPresetRendersTheDemoPhrase) {
  // The phrase is half a second of noise followed by one second of a 196 Hz sine, all at 48 kHz.
  fx::audio in = fx::noise(48000, 0.5, 0.2, 31);
  in.append(fx::sine(48000, 1.0, 196, 0.5));
  for (int slot : shippedSlots()) {
    SCOPED_TRACE(slot);
    fx::renderSetup setup;
    setup.preset = "A" + std::to_string(slot);
    // No -fx arguments: the chain comes entirely from the preset named in setup.
    fx::rendered r = fx::render(in, {}, setup);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(r.messages.rfind("Loaded preset A" + std::to_string(slot) + " (", 0), 0u) << r.messages;
    EXPECT_TRUE(fx::allFinite(r.out));
    EXPECT_GT(fx::rms(r.out.l), 0.01);
  }
}

}  // namespace
