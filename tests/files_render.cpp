// Data files end to end through the render command: a WAV through effects
// that read data files, and the rendered WAV checked sample for sample.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/render.h"
#include "tests/files_fixtures.h"

using namespace filesTest;

namespace {

class FilesRender : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path("effects"));
    std::filesystem::create_directories(dir.path("data/loops"));
    // 500 frames of silence in, stereo 16-bit at 8000 Hz (-D: no dither).
    runTool("sox -D -r 8000 -c 2 -n -b 16 " + dir.path("in.wav") + " synth 500s sine 100 vol 0");
  }
  void effect(const std::string& name, const std::string& text) {
    writeFile(dir.path("effects/" + name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Renders in.wav through the named effects; the output's samples.
  std::vector<int> render(const std::vector<std::string>& effects) {
    std::vector<std::string> args = {"quarvelle", "-root", dir.dir(), "-render", dir.path("in.wav"),
                                     dir.path("out.wav")};
    for (const std::string& fx : effects) args.insert(args.end(), {"-fx", fx});
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    EXPECT_EQ(renderMain(static_cast<int>(argv.size()), argv.data()), 0);
    return samplesOf(dir.path("out.wav"));
  }
  std::vector<int> samplesOf(const std::string& wav) {
    runTool("sox " + wav + " -t raw -e signed -b 16 " + dir.path("samples.raw"));
    std::vector<uint8_t> raw = readFile(dir.path("samples.raw"));
    std::vector<int> out;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) out.push_back(static_cast<int16_t>(raw[i] | (raw[i + 1] << 8)));
    return out;
  }

  scratchDir dir;
};

}  // namespace

TEST_F(FilesRender, EffectPlaysAWavFromItsFilenameList) {
  runTool("sox -r 8000 -c 2 -n -b 16 " + dir.path("data/tone.wav") + " synth 400s sine 440 sine 660 vol 0.7");
  effect("play.qfx",
         "desc:plays a data file\n"
         "filename:0,tone.wav\n"
         "@init\n"
         "h = file_open(0);\n"
         "@sample\n"
         "file_avail(h) > 0 ? (file_var(h, spl0); file_var(h, spl1);) : (spl0 = spl1 = 0.5);\n");
  std::vector<int> out = render({"play.qfx"});
  std::vector<int> tone = samplesOf(dir.path("data/tone.wav"));
  ASSERT_EQ(out.size(), 1000u);
  ASSERT_EQ(tone.size(), 800u);
  // 16-bit samples survive the trip through doubles exactly.
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), out.begin()));
  for (size_t i = 800; i < out.size(); ++i) ASSERT_EQ(out[i], 16384) << i;
}

TEST_F(FilesRender, EffectReadsATextTableIntoMemory) {
  const std::string table = "; levels\nhalf=-0.5\nhalf, half/2, x7FFF/32767\n";
  writeFile(dir.path("data/levels.txt"), std::vector<uint8_t>(table.begin(), table.end()));
  effect("table.qfx",
         "filename:0,levels.txt\n"
         "@init\n"
         "h = file_open(0);\n"
         "count = file_mem(h, 100, 10);\n"
         "file_close(h);\n"
         "@sample\n"
         "spl0 = count == 3 ? mem[100] : 0;\n"
         "spl1 = mem[101] + mem[102];\n");
  std::vector<int> out = render({"table.qfx"});
  ASSERT_EQ(out.size(), 1000u);
  for (size_t i = 0; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], -16384) << i;
    ASSERT_EQ(out[i + 1], 24575) << i;  // 0.75 x 32767, rounded
  }
}

TEST_F(FilesRender, EffectReadsItsFileSlidersFile) {
  // Raw floats in a subdirectory, chosen by the slider's default file.
  bytes floats;
  for (int i = 0; i < 250; ++i) floats.f32(static_cast<float>(i) / 256);
  writeFile(dir.path("data/loops/ramp.raw"), floats.b);
  effect("slider.qfx",
         "slider1:/loops:ramp.raw:Loop\n"
         "@init\n"
         "h = file_open(slider1);\n"
         "@sample\n"
         "file_var(h, spl0);\n"
         "spl1 = file_avail(h) / 1000;\n");
  std::vector<int> out = render({"slider.qfx"});
  ASSERT_EQ(out.size(), 1000u);
  for (int frame = 0; frame < 500; ++frame) {
    // Past the end file_var leaves spl0 alone: it keeps the silent input.
    int expected = frame < 250 ? frame * 32767 / 256 : 0;
    ASSERT_NEAR(out[2 * frame], expected, 1) << frame;
    ASSERT_NEAR(out[2 * frame + 1], std::max(0, 249 - frame) * 32767 / 1000.0, 1) << frame;
  }
}
