// "-preset XN" of the offline render: the name, the command line, and a
// whole render of a sox-made WAV through a preset with serialized state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/render.h"
#include "effects/presetLoad.h"
#include "effects/wavFile.h"

namespace {

namespace fs = std::filesystem;

// Accepted names are one ASCII letter of either case, giving bank 0 (A) to 25 (Z), then a decimal
// slot from 0 to 99 with an optional leading zero: "j10" is bank 9, slot 10 and "A03" is slot 3. A
// missing part, a second letter, a sign, a space, a trailing character, a three-digit slot or a
// non-ASCII letter is refused.
TEST(RenderPreset, NamesAreABankLetterAndASlot) {
  const struct {
    const char* text;
    bool ok;
    int bank, slot;
  } cases[] = {
      {"A3", true, 0, 3},   {"j10", true, 9, 10}, {"Z99", true, 25, 99}, {"B0", true, 1, 0},
      {"A03", true, 0, 3},  {"", false, 0, 0},    {"3", false, 0, 0},    {"A", false, 0, 0},
      {"AA3", false, 0, 0}, {"A100", false, 0, 0}, {"A-1", false, 0, 0}, {"A3x", false, 0, 0},
      {"A 3", false, 0, 0}, {"\xc3\x84" "3", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Both outputs start at -7, so a parse that reports success without writing them fails the
    // checks; after a refusal they are not inspected.
    int bank = -7, slot = -7;
    EXPECT_EQ(parsePresetName(c.text, &bank, &slot), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(bank, c.bank) << c.text;
    EXPECT_EQ(slot, c.slot) << c.text;
  }
}

TEST(RenderPreset, CommandLineTakesThePresetOption) {
  // One job serves all three parses: after the first sets bank 2, the second must put presetBank
  // back to -1, the value meaning no preset.
  renderJob job;
  std::string error;
  const char* good[] = {"quarvelle", "-preset", "c4", "-render", "in.wav", "out.wav"};
  ASSERT_TRUE(wantsRender(6, good));
  ASSERT_TRUE(parseRenderCommandLine(6, good, &job, &error)) << error;
  EXPECT_EQ(job.presetBank, 2);
  EXPECT_EQ(job.presetSlot, 4);

  const char* none[] = {"quarvelle", "-render", "in.wav", "out.wav"};
  ASSERT_TRUE(parseRenderCommandLine(4, none, &job, &error));
  EXPECT_EQ(job.presetBank, -1);

  const char* bad[] = {"quarvelle", "-render", "in.wav", "out.wav", "-preset", "33"};
  EXPECT_FALSE(parseRenderCommandLine(6, bad, &job, &error));
  EXPECT_EQ(error, "-preset 33: needs a bank letter and a slot, like A3");
  const char* last[] = {"quarvelle", "-render", "in.wav", "out.wav", "-preset"};
  EXPECT_FALSE(parseRenderCommandLine(5, last, &job, &error));
  // The value of -preset is never mistaken for the render switch.
  const char* value[] = {"quarvelle", "-preset", "-render"};
  // wantsRender must skip the argument that follows -preset, so "-render" here is taken as a
  // preset name, not as the switch.
  EXPECT_FALSE(wantsRender(3, value));
}

std::vector<int16_t> samplesOf(const std::string& path) {
  wavInput in;
  EXPECT_EQ(openWavInput(in, path), "") << path;
  // Two samples per frame, matching the stereo 16-bit input; a failed open or short read is
  // recorded as a test failure, but the vector is still returned.
  std::vector<int16_t> samples(in.frames * 2);
  EXPECT_EQ(readWavFrames(in, reinterpret_cast<unsigned char*>(samples.data()), in.frames),
            static_cast<long long>(in.frames));
  return samples;
}

void writeFloat(const fs::path& p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  // The bytes go out lowest first whatever the host byte order, giving a little-endian float.
  const char le[4] = {char(bits & 0xff), char(bits >> 8 & 0xff), char(bits >> 16 & 0xff), char(bits >> 24)};
  std::ofstream(p, std::ios::binary).write(le, 4);
}

std::string readAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) text += buf;
  return text;
}

class RenderWithPreset : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: ctest runs them side by side.
    root = fs::path(QV_BINARY_DIR) / "test_scratch" /
           (std::string("render_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "presets" / "A");
    fs::copy(fs::path(QV_SOURCE_DIR) / "tests/fixtures/presets/effects", root / "effects",
             fs::copy_options::recursive);
    input = (root / "in.wav").string();
    // A 0.3 s stereo 16-bit signal at 44100 Hz: 13230 frames or 26460 samples, well above the 1000
    // that expectScaled demands.
    const std::string sox = "sox -R -n -r 44100 -c 2 -b 16 " + input + " synth 0.3 sine 440 sine 660 gain -1";
    // The test stops here when sox is missing or fails; its own error output is discarded.
    ASSERT_EQ(std::system((sox + " 2>/dev/null").c_str()), 0) << sox;
    // A gain slider at 0.5 and, through its state file, a second gain of
    // 0.25: only @serialize can set that one.
    std::ofstream(root / "presets/A/03") << "#render test\n0:0:0:util/gain\n0.5 \n0:1:0:stategain\n- \n";
    // 03_1 is the state file of the preset's second effect, the one at index 1.
    writeFloat(root / "presets/A/03_1", 0.25f);
    // Slot A4 starts with an effect named gone, which the render reports as failed, followed by a
    // gain at 0.5 that still loads.
    std::ofstream(root / "presets/A/04") << "0:0:0:gone\n1 \n0:0:0:util/gain\n0.5 \n";
  }

  // Renders the scratch input into out.wav, passing any preset name through parsePresetName, and
  // returns runRender's status while handing back everything written to the errors stream.
  int render(const char* preset, std::string* messages, const renderChain& chain = {}) {
    renderJob job;
    job.chain = chain;
    job.root = root.string();
    job.input = input;
    job.output = (root / "out.wav").string();
    if (preset) {
      // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns
      // void.
      EXPECT_TRUE(parsePresetName(preset, &job.presetBank, &job.presetSlot));
    }
    std::FILE* errors = std::tmpfile();
    const int status = runRender(job, errors, nullptr);
    *messages = readAll(errors);
    std::fclose(errors);
    return status;
  }

  // Every output sample is the input scaled by gain, within one step of
  // rounding.
  void expectScaled(double gain) {
    const std::vector<int16_t> in = samplesOf(input), out = samplesOf((root / "out.wav").string());
    ASSERT_EQ(in.size(), out.size());
    ASSERT_GT(in.size(), 1000u);
    int peak = 0;
    for (size_t i = 0; i < in.size(); i++) {
      // Negative samples scale by 32768 and positive ones by 32767, so full scale maps to ±1
      // either way, and expected converts back the same way: input 16384 at gain 0.125 gives
      // exactly 2048.
      const double x = in[i] < 0 ? in[i] / 32768.0 : in[i] / 32767.0;
      const double y = x * gain;
      const double expected = y < 0 ? y * 32768 : y * 32767;
      ASSERT_NEAR(out[i], expected, 1.0) << "sample " << i;
      peak = std::max(peak, std::abs(int(in[i])));
    }
    EXPECT_GT(peak, 10000);  // the signal is loud enough for the scale to show
  }

  fs::path root;
  std::string input;
};

TEST_F(RenderWithPreset, ThePresetAndItsStateShapeTheRender) {
  std::string messages;
  ASSERT_EQ(render("A3", &messages), 0) << messages;
  EXPECT_EQ(messages, "Loaded preset A3 (0KB)\n");
  expectScaled(0.5 * 0.25);
}

TEST_F(RenderWithPreset, EffectsNamedWithFxFollowThePreset) {
  renderChain chain;
  std::string error;
  // -fx appends util/gain after what the preset loads; with its slider at 0.5 the total gain
  // becomes 0.0625.
  ASSERT_TRUE(parseRenderEffectOption("-fx", "util/gain", &chain, &error)) << error;
  // The third effect of the queue: the preset's two come first.
  ASSERT_TRUE(parseRenderEffectOption("-slider", "3.1=0.5", &chain, &error)) << error;
  std::string messages;
  ASSERT_EQ(render("A3", &messages, chain), 0) << messages;
  EXPECT_EQ(messages, "Loaded preset A3 (0KB)\n");
  expectScaled(0.5 * 0.25 * 0.5);
}

TEST_F(RenderWithPreset, RenderingGoesOnWithWhateverLoaded) {
  std::string messages;
  // One effect failed, yet the status is 0 and the output carries the remaining gain of 0.5.
  ASSERT_EQ(render("A4", &messages), 0) << messages;
  EXPECT_EQ(messages, "Failed loading 1 effects in preset A4 (0KB)\n");
  expectScaled(0.5);
}

// A slot that holds nothing to render through is an error, not a copy: no
// output, and one line naming the slot and its file.
TEST_F(RenderWithPreset, ASlotWithNothingInItIsAnError) {
  // Q and Z have no directory and A0 has no file, so they read as empty slots; A5 is a zero-length
  // file and B2 holds only a description line, so they read as presets without effects.
  fs::create_directories(root / "presets/B");
  std::ofstream(root / "presets/A/05");
  std::ofstream(root / "presets/B/02") << "#only a description\n";
  const struct {
    const char* preset;
    const char* message;
  } cases[] = {
      {"Q9", "-preset Q9: the slot is empty (ROOT/presets/Q/09)"},
      {"Z11", "-preset Z11: the slot is empty (ROOT/presets/Z/11)"},
      {"A0", "-preset A0: the slot is empty (ROOT/presets/A/00)"},
      {"A5", "-preset A5: the preset holds no effects (ROOT/presets/A/05)"},
      {"B2", "-preset B2: the preset holds no effects (ROOT/presets/B/02)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    std::string expected = std::string("quarvelle: ") + c.message + "\n";
    // ROOT stands for the scratch root, whose path differs per test.
    expected.replace(expected.find("ROOT"), 4, root.string());
    std::string messages;
    EXPECT_EQ(render(c.preset, &messages), 1);
    EXPECT_EQ(messages, expected);
    EXPECT_FALSE(fs::exists(root / "out.wav"));
  }
}

}  // namespace
