// The file, slider and bypass built-ins reached from effect code: effects
// are loaded from files, compiled, and their sections run as the host runs
// them.
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "tests/files_fixtures.h"
#include "vm/memory.h"
#include "vm/vm.h"

using namespace filesTest;

namespace {

// Each test gets a host rooted in a scratch directory, with the effects and data directories made,
// plus data/loops for the file slider.
class FilesFromEffectCode : public testing::Test {
 protected:
  void SetUp() override {
    hostInit(&host);
    setRootDir(&host, dir.dir());
    std::filesystem::create_directories(host.effectsDir);
    std::filesystem::create_directories(host.dataDir + "/loops");
  }
  void TearDown() override { hostDestroy(&host); }

  // Loads an effect from its text and puts it at the end of the queue.
  effectInstance* load(const std::string& name, const std::string& text) {
    std::string path = host.effectsDir + "/" + name;
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    // loadEffect reads the file just written; the empty status text shows it loaded without
    // errors.
    effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
    EXPECT_NE(fx, nullptr);
    if (!fx) return nullptr;
    EXPECT_STREQ(host.statusText, "");
    // Queue order follows the order of load calls, which effect code that reaches other effects
    // relies on.
    host.queue.push_back(fx);
    return fx;
  }
  double var(effectInstance* fx, const char* name) { return *vmGetVariable(fx->vm, name); }
  // Reads VM memory slot i, where file_mem stores its values.
  double mem(effectInstance* fx, int i) { return *memSlot(&vmMemoryOf(fx->vm)->mem, i); }

  scratchDir dir;
  effectHost host;
};

}  // namespace

TEST_F(FilesFromEffectCode, PlaysAWavFromItsFilenameList) {
  // In sox, 300s means 300 samples, so the stereo file holds 300 frames and file_avail reports 600
  // items.
  runTool("sox -r 44100 -c 2 -n -b 16 " + host.dataDir + "/tone.wav synth 300s sine 440 sine 660");
  runTool("sox " + host.dataDir + "/tone.wav -t raw -e signed -b 16 " + dir.path("tone.raw"));
  std::vector<uint8_t> raw = readFile(dir.path("tone.raw"));
  effectInstance* fx = load("play.qfx",
      "desc:plays a file\n"
      "filename:0,tone.wav\n"
      "@init\n"
      "h = file_open(0);\n"
      "file_riff(h, nch, rate);\n"
      "before = file_avail(h);\n"
      "@sample\n"
      "file_avail(h) > 0 ? (file_var(h, spl0); file_var(h, spl1););\n");
  ASSERT_NE(fx, nullptr);
  vmExecute(fx->initCode);
  EXPECT_EQ(var(fx, "h"), 1);
  EXPECT_EQ(var(fx, "nch"), 2);
  EXPECT_EQ(var(fx, "rate"), 44100);
  EXPECT_EQ(var(fx, "before"), 600);
  // Each sample run reads one left and one right item; the raw reference is little-endian 16-bit,
  // scaled by 32768 below zero and 32767 otherwise.
  for (int frame = 0; frame < 300; ++frame) {
    vmExecute(fx->sampleCode);
    int l = static_cast<int16_t>(raw[4 * frame] | (raw[4 * frame + 1] << 8));
    int r = static_cast<int16_t>(raw[4 * frame + 2] | (raw[4 * frame + 3] << 8));
    ASSERT_EQ(*fx->spl0, l < 0 ? l / 32768.0 : l / 32767.0) << frame;
    ASSERT_EQ(*fx->spl1, r < 0 ? r / 32768.0 : r / 32767.0) << frame;
  }
  *fx->spl0 = 5;
  vmExecute(fx->sampleCode);
  EXPECT_EQ(*fx->spl0, 5);  // at the end the file no longer changes anything
}

TEST_F(FilesFromEffectCode, ReadsATextTableIntoMemory) {
  // The first text line sets gain to 2, so the values 1, gain*3 and x10 are stored as 1, 6 and 16.
  writeFile(host.dataDir + "/table.txt", bytes().raw(std::vector<uint8_t>(
      {'g', 'a', 'i', 'n', '=', '2', '\n', '1', ',', 'g', 'a', 'i', 'n', '*', '3', ',', 'x', '1', '0', '\n'})).b);
  effectInstance* fx = load("table.qfx",
      "filename:0,table.txt\n"
      "@init\n"
      "h = file_open(0);\n"
      "istext = file_text(h);\n"
      "n = file_mem(h, 10, 100);\n"
      "end = file_avail(h);\n"
      "closed = file_close(h);\n");
  ASSERT_NE(fx, nullptr);
  vmExecute(fx->initCode);
  EXPECT_EQ(var(fx, "istext"), 1);
  // file_mem returns how many values it stored from slot 10 on; with all data used, file_avail is
  // 0.
  EXPECT_EQ(var(fx, "n"), 3);
  EXPECT_EQ(mem(fx, 10), 1);
  EXPECT_EQ(mem(fx, 11), 6);
  EXPECT_EQ(mem(fx, 12), 16);
  EXPECT_EQ(var(fx, "end"), 0);
  // file_close returns 0 and leaves h at -1.
  EXPECT_EQ(var(fx, "closed"), 0);
  EXPECT_EQ(var(fx, "h"), -1);
}

TEST_F(FilesFromEffectCode, OpensTheFileOfAFileSlider) {
  writeFile(host.dataDir + "/loops/beat.raw", bytes().f32(0.5f).f32(-0.25f).b);
  writeFile(host.dataDir + "/first.raw", bytes().f32(9).b);
  effectInstance* fx = load("slider.qfx",
      "slider1:/loops:beat.raw:Loop\n"
      "filename:0,first.raw\n"
      "@init\n"
      "h = file_open(slider1);\n"
      "file_var(h, a); file_var(h, b);\n"
      "g = file_open(slider1|0);\n"
      "file_var(g, c);\n");
  ASSERT_NE(fx, nullptr);
  // The slider starts on its first file, beat.raw in /loops, which holds two 32-bit floats.
  ASSERT_EQ(fx->sliders[0].currentFile, 0);
  *fx->sliders[0].variable = 0;
  // With slider1 at 0, file_open(slider1) opens the slider's file as handle 1.
  vmExecute(fx->initCode);
  EXPECT_EQ(var(fx, "h"), 1);
  EXPECT_EQ(var(fx, "a"), 0.5);
  EXPECT_EQ(var(fx, "b"), -0.25);
  EXPECT_EQ(var(fx, "g"), 2);  // slider1|0 is a value: "filename:" index 0
  EXPECT_EQ(var(fx, "c"), 9);
}

TEST_F(FilesFromEffectCode, ReachesSlidersAndBypassOfOtherEffects) {
  effectInstance* target = load("target.qfx", "slider1:0<0,10>One\nslider3:0<0,10>Three\n");
  effectInstance* driver = load("driver.qfx",
      "@init\n"
      "s = set_slider(1.3, 5);\n"
      "u = set_slider(1.2, 5);\n"
      "g = get_slider(1.3);\n"
      "none = get_slider(1.0);\n"
      "b = set_bypass(1, 1);\n"
      "gb = get_bypass(1);\n"
      "m = sliderchange(slider2);\n"
      "m = sliderchange(5);\n");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(driver, nullptr);
  // Cleared so the check below sees only what set_slider adds.
  target->pendingRuns = 0;
  vmExecute(driver->initCode);
  EXPECT_EQ(var(driver, "s"), 5);
  // A slider the target does not declare gives 0 for both set and get.
  EXPECT_EQ(var(driver, "u"), 0);
  EXPECT_EQ(var(driver, "g"), 5);
  EXPECT_EQ(var(driver, "none"), 0);
  EXPECT_EQ(*target->sliders[2].variable, 5);
  // The third slider is index 2, so its change sets bit 2, value 4, in the target's mask.
  EXPECT_EQ(target->changedSliders, 4);
  EXPECT_EQ(target->pendingRuns, 1 << 4);
  EXPECT_EQ(var(driver, "b"), 1);
  EXPECT_EQ(var(driver, "gb"), 1);
  EXPECT_EQ(target->bypassed, 1);
  // Both sliderchange calls act on the driver's own mask, which ends at 7.
  EXPECT_EQ(var(driver, "m"), 7);
  EXPECT_EQ(driver->changedSliders, 7);
}
