/*
 * Checks that the last-preset file is read only when it holds exactly two bytes, a bank and then a
 * slot, each within range, and that saving rewrites that file whole under the host's root
 * directory. Each test works in a fresh temporary directory that is removed when it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "effects/effectHost.h"
#include "effects/lastPreset.h"

namespace {

struct tempDir {
  std::string path;
  tempDir() {
    // mkdtemp fills in the Xs in place, so the pattern must be a writable array rather than a
    // string literal.
    char pattern[] = "/tmp/qvlastXXXXXX";
    path = mkdtemp(pattern);
  }
  ~tempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void writeBytes(const std::string& path, const std::string& bytes) {
  // Truncating matters: each case must leave only its own bytes, not the tail of a longer earlier
  // case.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

TEST(LastPreset, OnlyTwoBytesWithinRangeAreTaken) {
  tempDir dir;
  const std::string path = dir.path + "/last_preset";
  struct fileCase {
    std::string bytes;
    bool ok;
    int bank, slot;
  } cases[] = {
      {std::string("\x01\x03", 2), true, 1, 3},
      {std::string("\x19\x63", 2), true, 25, 99},
      {std::string("\x00\x00", 2), true, 0, 0},
      {std::string("\x1a\x03", 2), false, 0, 0},  // bank 26
      {std::string("\x01\x64", 2), false, 0, 0},  // slot 100
      {std::string("\x01\xff", 2), false, 0, 0},  // slot -1
      {std::string("\x01", 1), false, 0, 0},
      {std::string("\x01\x03\x00", 3), false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    writeBytes(path, c.bytes);
    // The -7 values are checked only for accepted files, where both must be overwritten.
    int bank = -7, slot = -7;
    EXPECT_EQ(readLastPreset(path, &bank, &slot), c.ok);
    if (c.ok) {
      EXPECT_EQ(bank, c.bank);
      EXPECT_EQ(slot, c.slot);
    }
  }
  int bank, slot;
  // A file that does not exist is refused like a malformed one.
  EXPECT_FALSE(readLastPreset(dir.path + "/missing", &bank, &slot));
}

// The file is written whole: a longer one (which every start ignores) is
// repaired by the next save; one that cannot be written is reported.
TEST(LastPreset, SavingWritesTheWholeFile) {
  tempDir dir;
  effectHost host;
  setRootDir(&host, dir.path);
  saveLastPreset(&host, 4, 10);
  int bank, slot;
  ASSERT_TRUE(readLastPreset(host.lastPresetPath, &bank, &slot));
  EXPECT_EQ(bank, 4);
  EXPECT_EQ(slot, 10);
  // A four-byte file is one that reading refuses; the next save must cut it back to exactly two
  // bytes.
  writeBytes(host.lastPresetPath, "abcd");
  saveLastPreset(&host, 2, 7);
  std::ifstream f(host.lastPresetPath, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x02\x07", 2));
  // Pointing the root at a directory that does not exist makes the save fail: no file appears, and
  // the status line names the path and the reason.
  setRootDir(&host, dir.path + "/no/such/dir");
  saveLastPreset(&host, 1, 1);
  struct stat st;
  EXPECT_NE(stat(host.lastPresetPath.c_str(), &st), 0);
  EXPECT_EQ(std::string(host.statusText), "Cannot write " + host.lastPresetPath + ": No such file or directory");
}

}  // namespace
