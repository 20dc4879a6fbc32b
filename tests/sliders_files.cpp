// File sliders over a real directory tree: listing, sorting, stepping from
// the kept file, selection by name and the value/toggle rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"

namespace fs = std::filesystem;

namespace {

using strings = std::vector<std::string>;

class FileSliders : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_sliders_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    host.dataDir = root + "/data";
    fx.host = &host;
    for (int k = 0; k < 8; k++) fx.sliders[k].variable = &values[k];
  }
  void TearDown() override { fs::remove_all(root); }

  void touch(const std::string& rel) {
    fs::path p = fs::path(host.dataDir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  // The listing the loader leaves behind: one entry, the default file.
  sliderDef& fileSlider(int k, const std::string& dir, const std::string& defaultFile, fileListState listState) {
    sliderDef& s = fx.sliders[k];
    s.isFileSlider = 1;
    s.fileDir = dir;
    s.fileList = {defaultFile};
    s.currentFile = 0;
    s.listState = listState;
    values[k] = 0;
    return s;
  }
  std::string current(int k) {
    const sliderDef& s = fx.sliders[k];
    return s.currentFile < 0 ? "<none>" : s.fileList.at(s.currentFile);
  }
  void select(int k, const std::string& name) {
    fx.sliders[k].pendingSelection = name;
    fx.sliders[k].hasPendingSelection = true;
    updateSliders(&fx, 1 << k);
    fx.sliders[k].pendingSelection.clear();
    fx.sliders[k].hasPendingSelection = false;
  }

  std::string root;
  effectHost host;
  effectInstance fx;
  double values[8] = {};
};

TEST_F(FileSliders, ListingFiltersRecursesAndSorts) {
  for (const char* f : {"b.wav", "A.txt", "sub/c.ogg", "sub/deeper/d.RAW", ".hidden.wav", "x.mp3", "abc",
                        ".wav", "sub/.hid/e.wav"})
    touch(std::string("loops/") + f);
  fs::create_directories(host.dataDir + "/loops/empty.wav");  // a directory, listed into, not taken
  sliderDef& s = fileSlider(0, "loops/", "b.wav", listReadAtNextChange);
  updateSliders(&fx, 1);
  EXPECT_EQ(s.fileList, (strings{"A.txt", "b.wav", "sub/c.ogg", "sub/deeper/d.RAW"}));
  EXPECT_EQ(s.listState, listRead);
}

TEST_F(FileSliders, SteppingMovesFromTheKeptFile) {
  for (const char* f : {"b.wav", "A.txt", "sub/c.ogg"}) touch(std::string("loops/") + f);
  struct stepCase {
    fileListState listState;
    double newValue;
    double expectValue;
    const char* expectFile;
  } cases[] = {
      {listReadAtNextChange, 1, 2, "sub/c.ogg"},  // up from b.wav
      {listReadAtNextChange, -1, 0, "A.txt"},     // down from b.wav
      // The direction comes from the value itself, which the one-entry list
      // kept at 0: an unchanged value counts as a step down, and since its
      // whole part did not move the toggle flips.
      {listReadAtNextChange, 0, 1, "A.txt"},
      {listUnread, 1, 0, "b.wav"},                // first change only arms the listing
  };
  for (const stepCase& c : cases) {
    sliderDef& s = fileSlider(0, "loops/", "b.wav", c.listState);
    s.fileToggle = 0;
    values[0] = c.newValue;
    updateSliders(&fx, 1);
    EXPECT_EQ(values[0], c.expectValue) << c.listState << " " << c.newValue;
    EXPECT_EQ(current(0), c.expectFile) << c.listState << " " << c.newValue;
  }
  // After arming, the next press reads the directory.
  sliderDef& s = fileSlider(0, "loops/", "b.wav", listUnread);
  values[0] = 1;
  updateSliders(&fx, 1);
  EXPECT_EQ(s.listState, listReadAtNextChange);
  values[0] = 1;
  updateSliders(&fx, 1);
  EXPECT_EQ(s.listState, listRead);
  EXPECT_EQ(current(0), "sub/c.ogg");
  // From then on the list stays and the value is simply clamped.
  values[0] = 7.5;
  updateSliders(&fx, 1);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(current(0), "sub/c.ogg");
  values[0] = -3;
  updateSliders(&fx, 1);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(current(0), "A.txt");
}

TEST_F(FileSliders, SteppingWithToggleSetCountsFromTheToggle) {
  for (const char* f : {"a.wav", "b.wav", "c.wav"}) touch(std::string("kit/") + f);
  sliderDef& s = fileSlider(2, "kit/", "b.wav", listReadAtNextChange);
  s.fileToggle = 1;
  values[2] = 2;  // index 1 (b.wav) + toggle 1, raised by one
  updateSliders(&fx, 1 << 2);
  EXPECT_EQ(current(2), "c.wav");
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(s.fileToggle, 1);
}

TEST_F(FileSliders, PendingSelectionPrefersExactNameOrOneExtension) {
  for (const char* f : {"kick2.wav", "kick.wav", "kick.old.wav", "snare.wav", "hat.wav"}) touch(std::string("drums/") + f);
  fileSlider(1, "drums/", "snare.wav", listReadAtNextChange);
  updateSliders(&fx, 2);  // read: hat, kick.old, kick, kick2, snare
  ASSERT_EQ(fx.sliders[1].fileList,
            (strings{"hat.wav", "kick.old.wav", "kick.wav", "kick2.wav", "snare.wav"}));
  struct selectCase {
    const char* name;
    const char* expectFile;
  } cases[] = {
      {"kick", "kick.wav"},          // name plus one extension wins over kick2 and kick.old.wav
      {"KICK2", "kick2.wav"},        // case does not matter
      {"kick.wav", "kick.wav"},      // the exact entry
      {"kick.old", "kick.old.wav"},
      {"kic", "kick.old.wav"},       // no exact match: the first longest shared beginning
      {"snarl", "snare.wav"},
      {"hat.wav.bak", "hat.wav"},
  };
  for (const selectCase& c : cases) {
    select(1, c.name);
    EXPECT_EQ(current(1), c.expectFile) << c.name;
  }
  // A name sharing nothing with any entry leaves the value where it was.
  select(1, "hat");
  double before = values[1];
  select(1, "zzz");
  EXPECT_EQ(current(1), "hat.wav");
  EXPECT_EQ(values[1], before + (fx.sliders[1].fileToggle ? 1 : -1));
}

TEST_F(FileSliders, ReselectingTheCurrentFileFlipsTheToggle) {
  for (const char* f : {"a.wav", "b.wav"}) touch(std::string("s/") + f);
  sliderDef& s = fileSlider(0, "s/", "b.wav", listReadAtNextChange);
  values[0] = 1;
  updateSliders(&fx, 1);  // reads the list, steps up from b.wav and stays on the last entry
  ASSERT_EQ(s.listState, 2);
  ASSERT_EQ(current(0), "b.wav");
  for (int round = 0; round < 2; round++) {
    int toggle = s.fileToggle;
    double value = values[0];
    select(0, "b");
    EXPECT_EQ(current(0), "b.wav");
    EXPECT_EQ(s.fileToggle, 1 - toggle);
    EXPECT_EQ(values[0], value + (s.fileToggle - toggle));
    EXPECT_EQ(std::abs(values[0] - value), 1);
  }
}

TEST_F(FileSliders, SelectingAnotherFileKeepsTheToggle) {
  for (const char* f : {"a.wav", "b.wav"}) touch(std::string("s/") + f);
  sliderDef& s = fileSlider(0, "s/", "b.wav", listReadAtNextChange);
  values[0] = 1;
  updateSliders(&fx, 1);
  int toggle = s.fileToggle;
  select(0, "a");
  EXPECT_EQ(current(0), "a.wav");
  EXPECT_EQ(s.fileToggle, toggle);
  EXPECT_EQ(values[0], toggle);
}


TEST_F(FileSliders, EmptyOrMissingDirectory) {
  fs::create_directories(host.dataDir + "/none");
  touch("none/readme.md");
  for (int toggle : {0, 1}) {
    for (const char* dir : {"none/", "missing/"}) {
      sliderDef& s = fileSlider(3, dir, "x.wav", listReadAtNextChange);
      s.fileToggle = toggle;
      values[3] = toggle;
      updateSliders(&fx, 1 << 3);
      // Nothing to list: the toggle flips (the value did not move) and the
      // clamp gives index -1.
      EXPECT_EQ(s.fileList.size(), 0u) << dir;
      EXPECT_EQ(s.currentFile, -1) << dir;
      EXPECT_EQ(values[3], s.fileToggle - 1) << dir;
      EXPECT_EQ(s.listState, listReadAtNextChange) << dir;  // read again at the next change
    }
  }
}

TEST_F(FileSliders, KeptFileGoneKeepsTheValueAndClamps) {
  for (const char* f : {"a.wav", "c.wav"}) touch(std::string("g/") + f);
  sliderDef& s = fileSlider(0, "g/", "b.wav", listReadAtNextChange);
  values[0] = 1;
  updateSliders(&fx, 1);
  // The value did not move, so the toggle flips and the index stays 1.
  EXPECT_EQ(current(0), "c.wav");
  EXPECT_EQ(s.fileToggle, 1);
  EXPECT_EQ(values[0], 2);
}

TEST_F(FileSliders, OnlyNamedFileSlidersAreTouched) {
  touch("d/a.wav");
  fileSlider(0, "d/", "a.wav", listReadAtNextChange);
  fileSlider(1, "d/", "a.wav", listReadAtNextChange);
  values[2] = 0.37;  // an ordinary slider keeps whatever value it was given
  updateSliders(&fx, 0b110);
  EXPECT_EQ(fx.sliders[0].listState, listReadAtNextChange);
  EXPECT_EQ(fx.sliders[1].listState, listRead);
  EXPECT_EQ(values[2], 0.37);
}

}  // namespace
