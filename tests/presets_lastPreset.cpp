// The last_preset file: what start-up accepts from it, and what it brings
// back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "effects/effectHost.h"
#include "effects/lastPreset.h"
#include "effects/presetLoad.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own root, under the build directory and named after the test. It holds a copy
// of the fixture effects and a preset C/03 whose "#" line gives the description "restored", with
// one effect line and one slider line. setRootDir is pointed at this root after hostInit.
class RestoreLastPreset : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(QV_BINARY_DIR) / "test_scratch" /
           (std::string("presets_last_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "presets" / "C");
    fs::copy(fs::path(QV_SOURCE_DIR) / "tests/fixtures/presets/effects", root / "effects",
             fs::copy_options::recursive);
    std::ofstream(root / "presets/C/03") << "#restored\n0:0:0:util/gain\n0.5 \n";
    hostInit(&host);
    setRootDir(&host, root.string());
  }
  void TearDown() override { hostDestroy(&host); }

  // Opened binary and truncating, so zero bytes and the exact length are kept as written.
  void writeLastPreset(const std::string& bytes) {
    std::ofstream(root / "last_preset", std::ios::binary | std::ios::trunc) << bytes;
  }

  fs::path root;
  effectHost host;
};

// The first byte is the bank index and the second the slot, so 2 and 3 name C3. Loading goes
// through the queue, which holds one entry.
TEST_F(RestoreLastPreset, TwoValidBytesBringTheBankAndThePresetBack) {
  writeLastPreset(std::string("\x02\x03", 2));
  ASSERT_TRUE(restoreLastPreset(&host));
  EXPECT_EQ(host.currentBank, 2);
  EXPECT_EQ(queueLength(&host), 1);
  EXPECT_STREQ(host.statusText, "Loaded preset C3 (0KB)");
  EXPECT_STREQ(host.lastPresetDesc, "restored");
  EXPECT_EQ(host.lastPresetBank, 2);
  EXPECT_EQ(host.lastPresetSlot, 3);
}

TEST_F(RestoreLastPreset, TheHighestBankAndSlotAreAccepted) {
  writeLastPreset(std::string("\x19\x63", 2));  // Z, 99
  ASSERT_TRUE(restoreLastPreset(&host));
  EXPECT_EQ(host.currentBank, 25);
  EXPECT_STREQ(host.statusText, "Preset Z99 is empty");
}

// A0 is taken as valid, but it loads without any status text and leaves lastPresetBank at -1.
TEST_F(RestoreLastPreset, BankAZeroSlotZeroLoadsSilently) {
  writeLastPreset(std::string("\0\0", 2));
  ASSERT_TRUE(restoreLastPreset(&host));
  EXPECT_EQ(host.currentBank, 0);
  EXPECT_STREQ(host.statusText, "");
  EXPECT_EQ(host.lastPresetBank, -1);
}

// Each rejected file must leave the bank at 9, the status empty and lastPresetBank at -1. A file
// that is missing altogether is refused as well.
TEST_F(RestoreLastPreset, AnythingButTwoValidBytesIsIgnored) {
  const std::string cases[] = {
      std::string("\x1a\x01", 2),  // bank 26
      std::string("\x01\x64", 2),  // slot 100
      std::string("\x01\x80", 2),  // slot byte read as signed: -128
      std::string("\xff\x01", 2),  // bank byte read as unsigned: 255
      std::string("\x02", 1),
      std::string("\x02\x03\x00", 3),
      std::string(),
  };
  for (const std::string& bytes : cases) {
    writeLastPreset(bytes);
    EXPECT_FALSE(restoreLastPreset(&host)) << bytes.size() << " bytes";
    EXPECT_EQ(host.currentBank, 9);
    EXPECT_STREQ(host.statusText, "");
    EXPECT_EQ(host.lastPresetBank, -1);
  }
  fs::remove(root / "last_preset");
  EXPECT_FALSE(restoreLastPreset(&host));
}

// saveLastPreset writes exactly the two bytes, bank and then slot, that restoreLastPreset reads
// back.
TEST_F(RestoreLastPreset, SavedBytesComeBackAtTheNextStart) {
  saveLastPreset(&host, 2, 3);
  EXPECT_EQ(fs::file_size(root / "last_preset"), 2u);
  ASSERT_TRUE(restoreLastPreset(&host));
  EXPECT_EQ(host.currentBank, 2);
  EXPECT_EQ(queueLength(&host), 1);
}

}  // namespace
