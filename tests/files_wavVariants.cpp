// WAV data files as tools write them: every sample format sox writes, the
// extensible header, and hand-made layouts (fmt after data, chunks before
// fmt, odd sizes). Each must give the samples sox itself reads from the
// file, and the convolver must hear them as its impulse response; a file
// that cannot be read as a WAV says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "effects/fileSlot.h"
#include "effects/wavFile.h"
#include "tests/files_fixtures.h"
#include "tests/fx_support.h"

using namespace filesTest;

namespace {

constexpr int kRate = 48000;
constexpr size_t kFrames = 300;

// A decaying tone that touches both ends of the range.
std::vector<double> sourceSamples(int channels) {
  std::vector<double> v;
  for (size_t i = 0; i < kFrames; i++)
    for (int c = 0; c < channels; c++)
      v.push_back(i == 0 ? (c ? 0.999 : -1.0) : 0.9 * std::sin(0.37 * i + c) * std::exp(-(i / 120.0)));
  return v;
}

std::vector<double> doublesOf(const std::vector<uint8_t>& raw) {
  std::vector<double> out(raw.size() / 8);
  std::memcpy(out.data(), raw.data(), out.size() * 8);
  return out;
}

// sox's reading of a file, as the doubles it decodes.
std::vector<double> soxReads(const scratchDir& dir, const std::string& wav) {
  runTool("sox " + wav + " -t f64 " + dir.path("ref.raw"));
  return doublesOf(readFile(dir.path("ref.raw")));
}

// What a data file delivers for the sample sox decoded as x: sox scales an
// n-bit integer s by 2^-(n-1), so s is exact; the data file rules then
// reach -1 and 1 at both ends for 8, 16 and 24 bits.
double itemFor(double x, int tag, int bits) {
  if (tag == kWavFloat) return x;
  const double s = x * std::ldexp(1.0, bits - 1);
  EXPECT_EQ(s, std::nearbyint(s)) << "not an integer sample";
  switch (bits) {
    case 8: return (s + 128 - 127.5) * 0.00784313725490196;
    case 16: return s < 0 ? s / 32768.0 : s / 32767.0;
    case 24: return s < 0 ? s / 8388608.0 : s / 8388607.0;
    default: return s / 2147483648.0;
  }
}

// The 40-byte extensible fmt chunk for a sub-format tag.
bytes extensibleFmt(int subTag, int channels, int bits) {
  const int align = channels * bits / 8;
  bytes b;
  b.b.reserve(48);
  b.tag("fmt ").u32(40).u16(0xFFFE).u16(channels).u32(kRate).u32(kRate * align).u16(align).u16(bits);
  b.u16(22).u16(bits).u32(channels == 1 ? 4 : 3).u16(subTag);
  b.u16(0x0000).u16(0x0000).u16(0x0010).u16(0x0080).u16(0xAA00).u16(0x3800).u16(0x719B);
  return b;
}

bytes plainFmt(int tag, int channels, int bits) {
  return bytes().fmt(tag, channels, kRate, channels * bits / 8, bits);
}

struct variant {
  const char* name;
  int channels;
  int tag;        // kWavPcm or kWavFloat, as the samples are stored
  int bits;
  const char* sox;  // sox output options for the samples
  bool oddCount;    // one sample fewer than sox wrote, so the data is odd-sized
  // Builds the file from the sample bytes sox wrote; nullptr: sox's own file.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& data)> layout;
};

std::vector<variant> variants() {
  const char* pcm8 = "-e unsigned -b 8";
  const char* pcm16 = "-e signed -b 16";
  const char* pcm24 = "-e signed -b 24";
  const char* pcm32 = "-e signed -b 32";
  const char* float32 = "-e floating-point -b 32";
  const char* float64 = "-e floating-point -b 64";
  std::vector<variant> v;
  for (int ch : {1, 2}) {
    // sox's own headers: plain (wavpcm) and extensible (wav, above 16 bits).
    v.push_back({"sox PCM 8", ch, kWavPcm, 8, pcm8, false, nullptr});
    v.push_back({"sox PCM 16", ch, kWavPcm, 16, pcm16, false, nullptr});
    v.push_back({"sox PCM 24", ch, kWavPcm, 24, pcm24, false, nullptr});
    v.push_back({"sox PCM 32", ch, kWavPcm, 32, pcm32, false, nullptr});
    v.push_back({"sox extensible PCM 24", ch, kWavPcm, 24, pcm24, false, nullptr});
    v.push_back({"sox extensible PCM 32", ch, kWavPcm, 32, pcm32, false, nullptr});
    v.push_back({"sox float 32", ch, kWavFloat, 32, float32, false, nullptr});
    v.push_back({"sox float 64", ch, kWavFloat, 64, float64, false, nullptr});
    // Extensible headers sox does not write for one or two channels.
    for (const auto& [tag, bits, opts] : {std::tuple{kWavPcm, 8, pcm8}, std::tuple{kWavPcm, 16, pcm16},
                                          std::tuple{kWavFloat, 32, float32}, std::tuple{kWavFloat, 64, float64}}) {
      const int t = tag, b = bits;
      v.push_back({tag == kWavPcm ? (bits == 8 ? "extensible PCM 8" : "extensible PCM 16")
                                  : (bits == 32 ? "extensible float 32" : "extensible float 64"),
                   ch, tag, bits, opts, false, [=](const std::vector<uint8_t>& data) {
                     bytes f = extensibleFmt(t, ch, b);
                     return f.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data).riff();
                   }});
    }
  }
  // Layouts: fmt after the data, a LIST chunk before fmt, odd-sized chunks
  // (the data of an odd count of 8-bit samples, then a padded chunk after it).
  v.push_back({"fmt after data", 2, kWavPcm, 16, pcm16, false, [](const std::vector<uint8_t>& data) {
                 bytes b;
                 b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data);
                 return b.raw(plainFmt(kWavPcm, 2, 16).b).riff();
               }});
  v.push_back({"fmt after data, float", 1, kWavFloat, 32, float32, false, [](const std::vector<uint8_t>& data) {
                 bytes b;
                 b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data);
                 return b.tag("LIST").u32(4).tag("INFO").raw(extensibleFmt(kWavFloat, 1, 32).b).riff();
               }});
  v.push_back({"LIST before fmt", 1, kWavPcm, 24, pcm24, false, [](const std::vector<uint8_t>& data) {
                 bytes b;
                 b.tag("LIST").u32(14).tag("INFO").tag("ISFT").u32(1).u8('q').u8(0);
                 b.raw(plainFmt(kWavPcm, 1, 24).b);
                 return b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data).riff();
               }});
  v.push_back({"odd-sized chunks", 1, kWavPcm, 8, pcm8, true, [](const std::vector<uint8_t>& data) {
                 bytes b;
                 b.tag("junk").u32(3).u8(1).u8(2).u8(3).u8(0).raw(plainFmt(kWavPcm, 1, 8).b);
                 b.tag("data").u32(static_cast<uint32_t>(data.size())).raw(data).u8(0);
                 return b.tag("cue ").u32(1).u8(5).u8(0).riff();
               }});
  return v;
}

// One variant written to path; the items it must give (all channels).
std::vector<double> makeVariant(const scratchDir& dir, const variant& v, const std::string& path) {
  std::vector<double> source = sourceSamples(v.channels);
  std::vector<uint8_t> raw(source.size() * 8);
  std::memcpy(raw.data(), source.data(), raw.size());
  writeFile(dir.path("in.raw"), raw);
  const bool soxExtensible = std::string(v.name).find("sox extensible") == 0;
  const std::string plain = dir.path("plain.wav");
  // -D: no dither, so the samples are the source rounded.
  runTool("sox -D -t f64 -r " + std::to_string(kRate) + " -c " + std::to_string(v.channels) + " " +
          dir.path("in.raw") + " " + (soxExtensible ? "-t wav " : "-t wavpcm ") + v.sox + " " + plain);
  if (soxExtensible) {
    EXPECT_EQ(readFile(plain)[20], 0xFE) << "sox wrote no extensible header";
  }
  std::vector<double> decoded = soxReads(dir, plain);
  if (v.layout) {
    runTool("sox " + plain + " -t raw " + dir.path("data.raw"));
    std::vector<uint8_t> data = readFile(dir.path("data.raw"));
    if (v.oddCount) {
      data.pop_back();
      decoded.pop_back();
    }
    writeFile(path, v.layout(data));
  } else {
    std::filesystem::copy_file(plain, path, std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<double> items;
  for (double x : decoded) items.push_back(itemFor(x, v.tag, v.bits));
  return items;
}

}  // namespace

TEST(WavVariants, EachGivesTheSamplesSoxReads) {
  for (const variant& v : variants()) {
    SCOPED_TRACE(testing::Message() << v.name << ", " << v.channels << " channel(s)");
    scratchDir dir;
    const std::string path = dir.path("v.wav");
    const std::vector<double> expected = makeVariant(dir, v, path);
    ASSERT_GE(expected.size(), (kFrames - 1) * v.channels);
    fileSlot slot;
    ASSERT_EQ(fileSlotOpen(&slot, path.c_str(), kOpenDetect), 1);
    EXPECT_EQ(slot.openProblem, nullptr);
    EXPECT_EQ(slot.bits, v.bits);
    EXPECT_EQ(slot.channels, v.channels);
    EXPECT_EQ(slot.sampleRate, kRate);
    EXPECT_EQ(slot.remaining, expected.size());
    // Items run on past the data into later chunks; the data's come first.
    std::vector<double> items = readAll(&slot);
    ASSERT_GE(items.size(), expected.size());
    items.resize(expected.size());
    EXPECT_EQ(items, expected);
    fileSlotRewind(&slot);
    double first = 99;
    ASSERT_TRUE(fileSlotReadValue(&slot, &first));
    EXPECT_EQ(first, expected[0]);
  }
}

// The convolver, wet only, on a unit impulse plays its response back scaled
// to unit energy per channel: tap k of each channel is item k times
// 1 / sqrt(energy / 2), a mono response serving both channels.
TEST(WavVariants, ConvolverPlaysEachAsItsResponse) {
  for (const variant& v : variants()) {
    SCOPED_TRACE(testing::Message() << v.name << ", " << v.channels << " channel(s)");
    scratchDir dir;
    std::filesystem::create_directories(dir.path("data/impulses"));
    std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/effects", dir.path("effects"));
    const std::vector<double> items = makeVariant(dir, v, dir.path("data/impulses/room.wav"));
    const size_t frames = items.size() / v.channels;
    double energy = 0;
    for (size_t i = 0; i < frames * v.channels; i++) energy += items[i] * items[i] * (v.channels == 1 ? 2 : 1);
    const double scale = 1 / std::sqrt(energy / 2);

    fx::renderSetup setup;
    setup.root = dir.dir();
    fx::rendered r = fx::render(fx::impulse(kRate, 0.05, 0), fx::fxArgs("convolver", {NAN, 100, 0}), setup);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(r.messages.find("Data file"), std::string::npos) << r.messages;
    ASSERT_GT(r.out.frames(), frames + 10);
    double worst = 0;
    for (size_t k = 0; k < frames + 10; k++) {
      const double l = k < frames ? items[k * v.channels] * scale : 0;
      const double rr = k < frames ? items[k * v.channels + v.channels - 1] * scale : 0;
      worst = std::max({worst, std::fabs(r.out.l[k] - l), std::fabs(r.out.r[k] - rr)});
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_GT(fx::peak(r.out.l), 0.1);
  }
}

// A ".wav" that is no WAV this reader takes, and a corrupt ".ogg", are read
// as raw floats as before, but the player hears why: on standard error in a
// render, on the status line when the effect runs in the program.
TEST(WavVariants, UnreadableDataFileIsReportedOnce) {
  scratchDir dir;
  std::filesystem::create_directories(dir.path("data/impulses"));
  std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/effects", dir.path("effects"));
  struct badCase {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const badCase cases[] = {
      {"room.wav", bytes().fmt(1, 1, kRate, 2, 12).tag("data").u32(4).u16(1).u16(2).riff(),
       "Data file impulses/room.wav: PCM must have 8, 16, 24 or 32 bits; read as raw floats"},
      {"room.wav", bytes().fmt(6, 1, kRate, 1, 8).tag("data").u32(2).u16(0).riff(),
       "Data file impulses/room.wav: not PCM, float or ADPCM; read as raw floats"},
      {"room.wav", bytes().tag("data").u32(2).u16(0).riff(),
       "Data file impulses/room.wav: no fmt chunk; read as raw floats"},
      {"room.wav", {'n', 'o', 'p', 'e', 0, 0, 0, 0},
       "Data file impulses/room.wav: not a WAV file; read as raw floats"},
  };
  for (const badCase& c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(dir.path(std::string("data/impulses/") + c.file), c.bytes);
    fx::renderSetup setup;
    setup.root = dir.dir();
    fx::rendered r = fx::render(fx::impulse(kRate, 0.05, 0), fx::fxArgs("convolver", {NAN, 100, 0}), setup);
    ASSERT_TRUE(r.ok) << r.messages;
    const size_t at = r.messages.find(c.message);
    EXPECT_NE(at, std::string::npos) << r.messages;
    EXPECT_EQ(r.messages.find(c.message, at + 1), std::string::npos) << "said more than once:\n" << r.messages;

    // In the program the file is opened by the pending @slider the audio
    // thread runs; the line waits in statusText for the screen.
    fx::liveChain live(kRate, dir.dir());
    ASSERT_NE(live.add("convolver"), nullptr);
    live.process(fx::impulse(kRate, 0.01, 0));
    EXPECT_STREQ(live.host().statusText, c.message);
    EXPECT_EQ(live.host().redrawPending, 1);
  }
  // A corrupt Ogg stream on a file slider picked by name.
  writeFile(dir.path("data/impulses/bad.ogg"), bytes().tag("OggS").u32(7).b);
  std::filesystem::create_directories(dir.path("presets/A"));
  fx::renderSetup setup;
  setup.root = dir.dir();
  writeFile(dir.path("presets/A/01"), [] {
    const std::string text = "0:0:0:reverb/convolver\nbad.ogg 100 0 - - - - - \n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  setup.preset = "A1";
  fx::rendered r = fx::render(fx::impulse(kRate, 0.05, 0), {}, setup);
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_NE(r.messages.find("Data file impulses/bad.ogg: not an Ogg Vorbis stream; read as raw floats"),
            std::string::npos)
      << r.messages;
}

// The convolver's display slider 4 says whether it has a response to play:
// a missing file, a WAV without samples and one of silence leave it
// silent, which the slider shows as empty (1).
TEST(WavVariants, ConvolverShowsAnEmptyResponse) {
  scratchDir dir;
  std::filesystem::create_directories(dir.path("data/impulses"));
  std::filesystem::create_directory_symlink(fx::checkoutRoot() + "/effects", dir.path("effects"));
  struct emptyCase {
    const char* name;
    std::vector<uint8_t> file;  // empty: no file
    double shown;
  };
  const emptyCase cases[] = {
      {"missing", {}, 1},
      {"no samples", bytes().fmt(1, 1, kRate, 2, 16).tag("data").u32(0).riff(), 1},
      {"silence", bytes().fmt(1, 1, kRate, 2, 16).tag("data").u32(8).u32(0).u32(0).riff(), 1},
      {"a click", bytes().fmt(1, 1, kRate, 2, 16).tag("data").u32(4).u16(0).u16(32767).riff(), 0},
  };
  for (const emptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path("data/impulses/room.wav"));
    if (!c.file.empty()) writeFile(dir.path("data/impulses/room.wav"), c.file);
    fx::liveChain live(kRate, dir.dir());
    ASSERT_NE(live.add("convolver"), nullptr);
    live.process(fx::impulse(kRate, 0.01, 0));
    EXPECT_EQ(live.slider(1, 4), c.shown);
  }
}
