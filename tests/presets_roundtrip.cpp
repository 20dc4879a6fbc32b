// Presets saved from a live queue and loaded into a fresh host, hand-written
// preset files with the odd cases, and the files a save leaves behind.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"
#include "vm/memory.h"
#include "vm/vm.h"

namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFloats(const fs::path& p, const std::vector<float>& values) {
  std::ofstream out(p, std::ios::binary);
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const char le[4] = {char(bits & 0xff), char(bits >> 8 & 0xff), char(bits >> 16 & 0xff), char(bits >> 24)};
    out.write(le, 4);
  }
}

std::vector<float> readFloats(const fs::path& p) {
  const std::string bytes = readWhole(p);
  std::vector<float> values;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    const uint32_t bits = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
    float v;
    std::memcpy(&v, &bits, 4);
    values.push_back(v);
  }
  return values;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A host rooted in a scratch copy of the preset fixtures, processing float
// stereo offline so that blocks run without a terminal.
class PresetHost {
 public:
  explicit PresetHost(const fs::path& root) {
    hostInit(&host);
    setRootDir(&host, root.string());
    setAudioFormat(&host, 44100, 2, 33);
    host.offlineRender = 1;
  }
  ~PresetHost() { hostDestroy(&host); }

  effectInstance* add(const std::string& name) {
    effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
    EXPECT_NE(fx, nullptr) << name << ": " << host.statusText;
    if (fx) host.queue.push_back(fx);
    return fx;
  }
  void runBlock() {
    std::vector<float> buffer(2 * 64, 0.5f);
    processBlock(&host, buffer.data(), static_cast<int>(buffer.size() * sizeof(float)));
  }
  effectInstance* at(int i) { return queueAt(&host, i); }
  double& var(int i, const char* name) { return *vmGetVariable(at(i)->vm, name); }
  double& mem(int i, int slot) { return *memSlot(&vmMemoryOf(at(i)->vm)->mem, slot); }
  double& slider(int i, int k) { return *at(i)->sliders[k].variable; }
  std::string status() const { return host.statusText; }

  effectHost host;
};

class Presets : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: ctest runs them side by side.
    root = fs::path(QV_BINARY_DIR) / "test_scratch" /
           (std::string("presets_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::copy(fs::path(QV_SOURCE_DIR) / "tests/fixtures/presets", root, fs::copy_options::recursive);
  }
  fs::path bankDir(char letter) const { return root / "presets" / std::string(1, letter); }

  fs::path root;
};

// The queue that the round trip carries: two stateful effects around a
// stateless one, with every kind of slider field.
void buildLiveQueue(PresetHost& live) {
  live.add("stateful");
  live.add("util/gain");
  live.add("stateful");
  live.runBlock();  // @init and @slider have run; state is now the effects' own

  effectInstance* a = live.at(0);
  live.slider(0, 0) = 0.25;
  a->sliders[0].knob = 3;
  live.slider(0, 1) = 42;  // undefined: stored as "-", left alone on load
  a->sliders[2].fileList = {"my take@home.wav"};
  a->sliders[2].currentFile = 0;
  a->sliders[2].knob = 8;
  live.slider(0, 3) = 7;
  live.slider(0, 4) = -0.5;
  a->selectedSlider = 3;
  live.var(0, "count") = 41;
  live.mem(0, 16) = 1.5;
  live.mem(0, 17) = -2;
  live.mem(0, 18) = 1024;

  live.at(1)->bypassed = 1;
  live.slider(1, 0) = 1.75;

  live.var(2, "count") = 100;
  live.mem(2, 16) = 9;
  live.host.selectedEffect = 2;
}

TEST_F(Presets, RoundTripRestoresQueueSlidersKnobsAndState) {
  {
    PresetHost live(root);
    buildLiveQueue(live);
    ASSERT_TRUE(presetSave(&live.host, 0, 3, 1, "Live set"));
    EXPECT_EQ(live.status(), "Saved to preset A3 (0KB)");
    EXPECT_EQ(live.host.lastPresetBank, 0);
    EXPECT_EQ(live.host.lastPresetSlot, 3);
  }
  EXPECT_EQ(readWhole(bankDir('A') / "03"),
            "#Live set\n"
            "0:0:3:stateful\n"
            "0.25@3 - my|take*home.wav@8 7 -0.5 - - - \n"
            "1:0:0:util/gain\n"
            "1.75 - - - - - - - \n"
            "0:1:0:stateful\n"
            "0.5 - kick.wav 2 0 - - - \n");
  // One state file per effect with @serialize code, nothing else.
  EXPECT_EQ(namesIn(bankDir('A')), (std::vector<std::string>{"03", "03_0", "03_2"}));
  EXPECT_EQ(readFloats(bankDir('A') / "03_0"), (std::vector<float>{41, 1.5f, -2, 1024}));
  EXPECT_EQ(readFloats(bankDir('A') / "03_2"), (std::vector<float>{100, 9, 0, 0}));

  PresetHost fresh(root);
  ASSERT_TRUE(presetLoad(&fresh.host, 0, 3));
  EXPECT_EQ(fresh.status(), "Loaded preset A3 (0KB)");
  EXPECT_STREQ(fresh.host.lastPresetDesc, "Live set");
  EXPECT_EQ(fresh.host.lastPresetBank, 0);
  EXPECT_EQ(fresh.host.lastPresetSlot, 3);
  ASSERT_EQ(queueLength(&fresh.host), 3);
  EXPECT_EQ(fresh.host.selectedEffect, 2);

  effectInstance* a = fresh.at(0);
  EXPECT_EQ(a->name, "stateful");
  EXPECT_EQ(a->bypassed, 0);
  EXPECT_EQ(a->selectedSlider, 3);
  EXPECT_EQ(fresh.slider(0, 0), 0.25);
  EXPECT_EQ(a->sliders[0].knob, 3);
  EXPECT_EQ(fresh.slider(0, 1), 1.0);  // "-" leaves what the loader gave
  ASSERT_EQ(a->sliders[2].currentFile, 0);
  EXPECT_EQ(a->sliders[2].fileList[0], "my take@home.wav");
  EXPECT_EQ(a->sliders[2].knob, 8);
  EXPECT_EQ(fresh.slider(0, 3), 7);
  EXPECT_EQ(fresh.slider(0, 4), -0.5);
  EXPECT_EQ(fresh.at(1)->name, "util/gain");
  EXPECT_EQ(fresh.at(1)->bypassed, 1);
  EXPECT_EQ(fresh.slider(1, 0), 1.75);

  // The state waits for the next block: @init runs first, then @serialize
  // reads the state back, then @block counts on from it.
  EXPECT_EQ(a->pendingStatePath, (bankDir('A') / "03_0").string());
  EXPECT_EQ(fresh.at(1)->pendingStatePath, "");
  fresh.runBlock();
  EXPECT_EQ(fresh.var(0, "count"), 42);
  EXPECT_EQ(fresh.mem(0, 16), 1.5);
  EXPECT_EQ(fresh.mem(0, 17), -2);
  EXPECT_EQ(fresh.mem(0, 18), 1024);
  EXPECT_EQ(fresh.var(2, "count"), 101);
  EXPECT_EQ(fresh.mem(2, 16), 9);
  EXPECT_EQ(a->pendingStatePath, "");
}

TEST_F(Presets, SavingWithoutStateDropsTheSlotsOldStateFiles) {
  PresetHost live(root);
  live.add("stateful");
  live.runBlock();
  fs::create_directories(bankDir('J'));
  for (const char* name : {"04_0", "04_7", "04_x", "040", "14_0", "05_0"}) std::ofstream(bankDir('J') / name) << "old";
  // Leftovers of a save of this slot that never finished.
  for (const char* name : {".04.abc123", ".04_0.zz9zz9", ".05.abc123"}) std::ofstream(bankDir('J') / name) << "x";

  ASSERT_TRUE(presetSave(&live.host, 9, 4, 0, ""));
  EXPECT_EQ(live.status(), "Saved to preset J4 (0KB)");
  EXPECT_EQ(namesIn(bankDir('J')), (std::vector<std::string>{".05.abc123", "04", "040", "05_0", "14_0"}));
  // No description: no "#" line, and loading leaves the description empty.
  EXPECT_EQ(readWhole(bankDir('J') / "04").substr(0, 2), "0:");
  std::strcpy(live.host.lastPresetDesc, "stale");
  ASSERT_TRUE(presetLoad(&live.host, 9, 4));
  EXPECT_STREQ(live.host.lastPresetDesc, "");
  EXPECT_EQ(live.at(0)->pendingStatePath, "");
}

TEST_F(Presets, SizesInKilobytesCountPresetAndStateFiles) {
  PresetHost live(root);
  for (int i = 0; i < 40; i++) live.add("stateful");
  live.runBlock();
  ASSERT_TRUE(presetSave(&live.host, 1, 10, 1, std::string(300, 'd')));
  const auto presetBytes = fs::file_size(bankDir('B') / "10");
  const uintmax_t total = presetBytes + 40 * 16;
  EXPECT_GT(total, 2048u);
  EXPECT_EQ(live.status(), "Saved to preset B10 (" + std::to_string(total / 1024) + "KB)");

  PresetHost fresh(root);
  presetLoad(&fresh.host, 1, 10);
  EXPECT_EQ(fresh.status(), "Loaded preset B10 (" + std::to_string(total / 1024) + "KB)");
  EXPECT_EQ(std::string(fresh.host.lastPresetDesc), std::string(255, 'd'));
}

TEST_F(Presets, AFailedEffectStillUsesUpItsStateFileNumber) {
  writeFloats(bankDir('B') / "02_0", {5, 1, 2, 3});
  writeFloats(bankDir('B') / "02_1", {66, 66, 66, 66});  // belongs to the missing effect
  std::vector<float> big(512, 0.f);
  big[0] = 7, big[1] = 4, big[2] = 5, big[3] = 6;
  writeFloats(bankDir('B') / "02_2", big);

  PresetHost h(root);
  EXPECT_TRUE(presetLoad(&h.host, 1, 2));
  const auto kb = (fs::file_size(bankDir('B') / "02") + 16 + 2048) / 1024;
  EXPECT_EQ(h.status(), "Failed loading 1 effects in preset B2 (" + std::to_string(kb) + "KB)");
  EXPECT_STREQ(h.host.lastPresetDesc, "three with a hole");
  ASSERT_EQ(queueLength(&h.host), 2);
  EXPECT_EQ(h.at(0)->pendingStatePath, (bankDir('B') / "02_0").string());
  EXPECT_EQ(h.at(1)->pendingStatePath, (bankDir('B') / "02_2").string());
  // The failed pair's selection flag is lost with it; the last one counts.
  EXPECT_EQ(h.host.selectedEffect, 1);
  EXPECT_EQ(h.at(1)->selectedSlider, 3);

  h.runBlock();
  EXPECT_EQ(h.var(0, "count"), 6);
  EXPECT_EQ(h.mem(0, 18), 3);
  EXPECT_EQ(h.var(1, "count"), 8);
  EXPECT_EQ(h.mem(1, 16), 4);

  // Third effect's line: "0.2 - ERR 4@12 " and nothing more.
  effectInstance* c = h.at(1);
  EXPECT_DOUBLE_EQ(h.slider(1, 0), 0.2);
  EXPECT_EQ(h.slider(1, 1), 1.0);
  EXPECT_EQ(c->sliders[2].fileList.at(0), "ERR");
  EXPECT_EQ(h.slider(1, 3), 4);
  EXPECT_EQ(c->sliders[3].knob, 0);  // 12 is no knob
  EXPECT_EQ(h.slider(1, 4), 0);      // absent fields read as 0
}

TEST_F(Presets, ShortSliderLinesAndKnobsOutOfRange) {
  PresetHost h(root);
  ASSERT_TRUE(presetLoad(&h.host, 1, 1));
  EXPECT_EQ(h.status(), "Loaded preset B1 (0KB)");
  EXPECT_STREQ(h.host.lastPresetDesc, "");
  ASSERT_EQ(queueLength(&h.host), 1);
  effectInstance* fx = h.at(0);
  EXPECT_EQ(fx->selectedSlider, 0);  // 9 names no slider
  EXPECT_EQ(h.slider(0, 0), 0.75);
  EXPECT_EQ(fx->sliders[0].knob, 0);  // @9 is not a knob
  EXPECT_EQ(h.slider(0, 1), 0);       // "x" reads as 0
  EXPECT_EQ(fx->sliders[1].knob, 3);
  for (int k = 3; k < 8; k++) EXPECT_EQ(h.slider(0, k), 0) << k;
}

TEST_F(Presets, LineEndsBlankLinesAndFindingEffectsByName) {
  PresetHost h(root);
  // CRLF lines, an empty description; the blank line ends the preset.
  ASSERT_TRUE(presetLoad(&h.host, 1, 3));
  EXPECT_STREQ(h.host.lastPresetDesc, "");
  ASSERT_EQ(queueLength(&h.host), 1);
  EXPECT_EQ(h.slider(0, 0), 1.5);

  // No colons: the whole line is the path, found by name below effects/;
  // the last slider line has no line end and still counts.
  ASSERT_TRUE(presetLoad(&h.host, 1, 4));
  ASSERT_EQ(queueLength(&h.host), 1);
  EXPECT_EQ(h.at(0)->name, "util/gain");
  EXPECT_EQ(h.slider(0, 0), 0.25);
  EXPECT_EQ(h.at(0)->sliders[0].knob, 8);

  // An effect line without its slider line loads nothing.
  ASSERT_TRUE(presetLoad(&h.host, 1, 5));
  EXPECT_EQ(queueLength(&h.host), 0);
  EXPECT_EQ(h.status(), "Loaded preset B5 (0KB)");
}

TEST_F(Presets, AnEmptySlotEmptiesTheQueueAndTheSharedMemory) {
  PresetHost h(root);
  h.add("stateful");
  *memSlot(&h.host.sharedMemory, 5) = 3;
  std::strcpy(h.host.lastPresetDesc, "old");
  EXPECT_FALSE(presetLoad(&h.host, 9, 7));
  EXPECT_EQ(h.status(), "Preset J7 is empty");
  EXPECT_EQ(queueLength(&h.host), 0);
  EXPECT_EQ(h.host.sharedMemory.pages, nullptr);
  EXPECT_STREQ(h.host.lastPresetDesc, "");
  EXPECT_EQ(h.host.lastPresetBank, 9);
  EXPECT_EQ(h.host.lastPresetSlot, 7);
}

TEST_F(Presets, BankZeroSlotZeroWorksSilently) {
  PresetHost h(root);
  h.add("util/gain");
  std::strcpy(h.host.statusText, "before");
  ASSERT_TRUE(presetSave(&h.host, 0, 0, 1, "")) << h.status();
  EXPECT_EQ(h.status(), "before");
  EXPECT_EQ(h.host.lastPresetBank, -1);
  EXPECT_TRUE(fs::exists(bankDir('A') / "00"));
  std::strcpy(h.host.statusText, "");
  ASSERT_TRUE(presetLoad(&h.host, 0, 0));
  EXPECT_EQ(queueLength(&h.host), 1);
  EXPECT_EQ(h.host.lastPresetBank, -1);
  EXPECT_EQ(h.host.lastPresetSlot, -1);
}

TEST_F(Presets, APresetThatCannotBeCreatedIsReported) {
  PresetHost h(root);
  h.add("util/gain");
  // A file where the bank directory should be.
  std::ofstream(bankDir('C')) << "not a directory";
  EXPECT_FALSE(presetSave(&h.host, 2, 1, 1, "x"));
  EXPECT_EQ(h.status(), "Cannot save preset '" + (bankDir('C') / "01").string() + "': Not a directory");
  EXPECT_EQ(h.host.lastPresetBank, -1);
}

// A save that runs out of room must leave the old preset and its state
// files whole, not a torn file that loads half a queue.
TEST_F(Presets, AWriteThatFailsLeavesTheOldPresetWhole) {
  PresetHost h(root);
  h.add("stateful");
  h.runBlock();
  ASSERT_TRUE(presetSave(&h.host, 3, 2, 1, "keep me"));
  const std::string before = readWhole(bankDir('D') / "02");
  const std::string stateBefore = readWhole(bankDir('D') / "02_0");
  for (int i = 0; i < 30; i++) h.add("stateful");

  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64;  // room for a few lines only
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = presetSave(&h.host, 3, 2, 1, "torn");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(h.status(), "Cannot save preset '" + (bankDir('D') / "02").string() + "': File too large");
  EXPECT_EQ(readWhole(bankDir('D') / "02"), before);
  EXPECT_EQ(readWhole(bankDir('D') / "02_0"), stateBefore);
  EXPECT_EQ(namesIn(bankDir('D')), (std::vector<std::string>{"02", "02_0"}));
}

}  // namespace
