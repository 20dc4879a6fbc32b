// The controller-to-knob map and its file: defaults, the text format with
// its bad lines, and replacing the file whole.
#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi/midiMap.h"

namespace {

std::string mapped(const midiMap& map) {
  std::string s;
  for (int c = 0; c < 128; c++)
    if (map.knobOf(c)) s += std::to_string(c) + ">" + std::to_string(map.knobOf(c)) + " ";
  return s;
}

TEST(MidiMap, DefaultsAndAssignments) {
  midiMap map;
  EXPECT_EQ(mapped(map), "21>1 22>2 23>3 24>4 25>5 26>6 27>7 28>8 ");
  EXPECT_TRUE(map.assign(74, 3));
  // Knob 0 removes a controller's mapping, which is why 21 is missing from the listing below.
  EXPECT_TRUE(map.assign(21, 0));
  EXPECT_FALSE(map.assign(0, 1)) << "Bank Select";
  EXPECT_FALSE(map.assign(32, 1)) << "Bank Select low byte";
  EXPECT_FALSE(map.assign(120, 1)) << "channel mode";
  EXPECT_FALSE(map.assign(128, 1));
  EXPECT_FALSE(map.assign(-1, 1));
  // Knobs must lie in 0..8, so 9 and -1 are refused and controller 30 stays unmapped.
  EXPECT_FALSE(map.assign(30, 9));
  EXPECT_FALSE(map.assign(30, -1));
  EXPECT_EQ(mapped(map), "22>2 23>3 24>4 25>5 26>6 27>7 28>8 74>3 ");
  // A controller past 127 reads as unmapped (knob 0) rather than failing.
  EXPECT_EQ(map.knobOf(200), 0);
  EXPECT_EQ(map.format(), "22 2\n23 3\n24 4\n25 5\n26 6\n27 7\n28 8\n74 3\n");
}

// Each case counts its rejected lines into bad. parse starts from an empty map, not the defaults,
// so an empty text maps nothing. Controller 127 is among the refused ones, and a number too large
// for a controller (99999) counts as a bad line like any other.
TEST(MidiMap, TextLinesGoodAndBad) {
  struct parseCase {
    const char* what;
    const char* text;
    const char* want;
    int bad;
  } cases[] = {
      {"pairs, any order", "74 3\n21 1\n", "21>1 74>3 ", 0},
      {"carriage returns, blanks, comments and spacing", "# mine\r\n\r\n  74\t3  \r\n\n7 8", "7>8 74>3 ", 0},
      {"an empty file maps nothing", "", "", 0},
      {"a later line wins", "74 3\n74 4\n", "74>4 ", 0},
      {"unmappable controllers", "0 1\n32 2\n120 1\n127 1\n128 1\n", "", 5},
      {"knobs out of range", "5 9\n5 0\n5 -1\n", "", 3},
      {"not two numbers", "x y\n5\n5 1 2\n-5 1\n5 1.5\n5,1\n99999 1\n", "", 7},
      {"bad lines do not stop the good ones", "junk\n74 3\n", "74>3 ", 1},
  };
  for (const parseCase& c : cases) {
    // The count starts at -1, so a parse that never writes it fails every case, even those
    // expecting 0.
    int bad = -1;
    const midiMap map = midiMap::parse(c.text, &bad);
    EXPECT_EQ(mapped(map), c.want) << c.what;
    EXPECT_EQ(bad, c.bad) << c.what;
  }
}

// Each test gets its own fresh directory from mkdtemp, with the map path built by midiMapPath from
// it. TearDown deletes the directory whole, whatever the test left there.
class MidiMapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvmidimapXXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place. dir copies the result before pattern goes
    // out of scope.
    dir = mkdtemp(pattern);
    path = midiMapPath(dir + "/");
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Lists what the directory holds apart from "." and "..". A save that left its temporary file
  // behind would show up here as a second name.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
  }
  std::string content() const {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string dir, path;
};

// A missing file is not a problem: the defaults with readable true and an empty problem. Saving
// writes format() of the whole map, defaults included, and a second save over an existing file
// still leaves a single entry.
TEST_F(MidiMapFile, MissingMeansDefaultsAndSavingReplacesItWhole) {
  EXPECT_EQ(path, dir + "/midi_map");
  midiMapFile none = loadMidiMap(path);
  EXPECT_EQ(mapped(none.map), mapped(midiMap()));
  EXPECT_TRUE(none.readable);
  EXPECT_EQ(none.problem, "");

  midiMap map;
  map.assign(74, 3);
  ASSERT_TRUE(saveMidiMap(path, map));
  EXPECT_EQ(content(), "21 1\n22 2\n23 3\n24 4\n25 5\n26 6\n27 7\n28 8\n74 3\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"midi_map"}) << "no temporary file is left behind";
  EXPECT_EQ(mapped(loadMidiMap(path).map), mapped(map));

  map.assign(74, 5);
  ASSERT_TRUE(saveMidiMap(path, map));
  EXPECT_EQ(mapped(loadMidiMap(path).map), mapped(map));
  EXPECT_EQ(entries(), std::vector<std::string>{"midi_map"});
}

// The file holds one good line and two bad ones ("bogus" and the unmappable controller 0). The
// good line is kept alone: a loaded file does not merge with the defaults.
TEST_F(MidiMapFile, ProblemsAreReported) {
  {
    std::ofstream f(path);
    f << "74 3\nbogus\n0 1\n";
  }
  midiMapFile file = loadMidiMap(path);
  EXPECT_EQ(mapped(file.map), "74>3 ");
  EXPECT_TRUE(file.readable);
  EXPECT_EQ(file.problem, "Skipped 2 bad lines in MIDI map '" + path + "'");

  EXPECT_FALSE(saveMidiMap(dir + "/missing/midi_map", midiMap())) << "a directory that is not there";
  // With write permission removed from the directory, the save cannot put its file there. The
  // access check skips this for root, who could still write.
  chmod(dir.c_str(), 0500);
  if (access(dir.c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_FALSE(saveMidiMap(path, midiMap()));
    EXPECT_EQ(mapped(loadMidiMap(path).map), "74>3 ") << "the old file stays";
  }
  // Write permission is restored so that TearDown can remove the directory.
  chmod(dir.c_str(), 0700);

  // A directory where the file should be: the defaults, and a map that is
  // not to be written over.
  std::system(("rm -f '" + path + "' && mkdir '" + path + "'").c_str());
  // A directory at the map path gives the defaults with readable false, so a caller can tell not
  // to save over it.
  file = loadMidiMap(path);
  EXPECT_EQ(mapped(file.map), mapped(midiMap()));
  EXPECT_FALSE(file.readable);
  EXPECT_EQ(file.problem, "Cannot read MIDI map '" + path + "': not a regular file");
}

}  // namespace
