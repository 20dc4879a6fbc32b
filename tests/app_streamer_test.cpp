/*
 * Opens audioStreamer_PortAudio on virtual devices from openVirtualDevices, with a console whose
 * typed input and printed output live in temporary files. Each test calls Open with a device
 * string, rate, channel count and bit depth. It then checks the printed device list, the device
 * chosen, the format fields and the buffer count and size. SetUp, TearDown and each looping case
 * reset the shared I/O state, so one open cannot leak into the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/audioStreamer.h"
#include "app/ioProcs.h"
#include "effects/wavFile.h"

namespace {

// A console: what the streamer prints and what the user types.
struct console {
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  explicit console(const std::string& typed = "") {
    std::fputs(typed.c_str(), in);
    // Without the rewind the streamer would read from the end of the file and see none of the
    // typed text.
    std::rewind(in);
  }
  ~console() {
    std::fclose(in);
    std::fclose(out);
  }
  // Rewinds without truncating, so each call returns everything printed so far, not just what came
  // since the last call.
  std::string printed() {
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    return text;
  }
};

struct tempDir {
  std::string path;
  tempDir() {
    char pattern[] = "/tmp/qvstreamXXXXXX";
    path = mkdtemp(pattern);
  }
  ~tempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

class Streamer : public ::testing::Test {
 protected:
  void SetUp() override {
    resetIOState();
    ioChannels = channelSelection{};
  }
  void TearDown() override { resetIOState(); }
  // Unless a test names its own input, the file device reads the demo WAV from the source tree.
  std::unique_ptr<audioStreamer_PortAudio> make(console& c, deviceOptions o = {}) {
    if (o.inFile.empty()) o.inFile = std::string(QV_SOURCE_DIR) + "/data/demo.wav";
    return std::make_unique<audioStreamer_PortAudio>(openVirtualDevices(o), c.in, c.out);
  }
};

TEST_F(Streamer, OpensTheNamedDeviceAndReportsItsFormat) {
  console c;
  auto s = make(c);
  // Open rewrites this string to the chosen device's name, as the check below shows.
  std::string device = "1000";
  int count = -1, size = -1;
  ASSERT_EQ(s->Open(device, 48000, 2, 16, count, size), 0);
  EXPECT_EQ(c.printed(),
            "PortAudio device list:\n"
            "  1000: 'null' (using as input/output)\n"
            "  1001: 'file'\n"
            "  Output Channel 0: 1 buffers\n"
            "    buffer 0: 2 channels\n"
            "  Input Channel 0: 1 buffers\n"
            "    buffer 0: 2 channels\n");
  EXPECT_EQ(device, "null");
  EXPECT_EQ(s->srate, 48000);
  EXPECT_EQ(s->nch, 2);
  // 16 bits were asked for, yet the device reports 33, the format the chain tests pair with float
  // buffers.
  EXPECT_EQ(s->bps, 33);
  EXPECT_EQ(count, 1);
  // The size is in bytes: 256 frames of 2 channels at 4 bytes each is 2048. The rate cases below
  // show the same factor of 8 per frame.
  EXPECT_EQ(size, 256 * 8);
  EXPECT_EQ(s->running, 1);
}

TEST_F(Streamer, AsksForADeviceAndListsAgainWithTheChoiceMarked) {
  console c("1001,1000\n");
  auto s = make(c);
  std::string device = "default";
  int count, size;
  ASSERT_EQ(s->Open(device, 48000, 2, 16, count, size), 0);
  const std::string text = c.printed();
  const std::string prompt =
      "PortAudio device list:\n"
      "  1000: 'null'\n"
      "  1001: 'file'\n"
      "You need to specify a device index to use!\n"
      "  format is <driverindex>[,<outdriverindex>][:inbuf,inch1,inch2:outbuf,outch1,outch2]\n"
      "  driverindex and outdriverindex should be used from the device list above.\n"
      "You can also avoid this by using -in <string> on the command line\n"
      "Enter driver index string now: "
      "PortAudio device list:\n"
      "  1000: 'null' (using as output)\n"
      "  1001: 'file' (using as input)\n";
  EXPECT_EQ(text.substr(0, prompt.size()), prompt);
  EXPECT_EQ(device, "file");
  EXPECT_EQ(s->inputDevice, 1001);
  EXPECT_EQ(s->outputDevice, 1000);
  // Two devices: the file input feeds the queue and the null output drains
  // it. Without the drain 300 ms would queue some 56 cycles; the two clocks
  // may drift apart by a few cycles on a loaded machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 300 ms at 48000 Hz is 14400 frames, about 56 cycles of 256 frames. The bound of 28 cycles of
  // 2048 bytes is half of that, so it holds only while the output drains the queue.
  const int queued = blockFifoBytes();
  EXPECT_GT(queued, 0);
  EXPECT_LT(queued, 28 * 2048);
}

TEST_F(Streamer, FailsWithoutAUsableDevice) {
  // "default" or "0" with an empty or blank answer fails right after the prompt. Index 77 matches
  // no device, so whichever side names it reports no buffers.
  struct failCase {
    const char* device;
    const char* typed;
    const char* message;  // expected at the end of what was printed
  } cases[] = {
      {"default", "", "Enter driver index string now: "},
      {"default", "\n", "Enter driver index string now: "},
      {"0", "\r\n", "Enter driver index string now: "},
      {"77", "", "Device has no Output buffers! Invalid device?\n"},
      {"1000,77", "", "Device has no Output buffers! Invalid device?\n"},
      {"77,1000", "", "Device has no Input buffers! Invalid device?\n"},
  };
  for (const auto& f : cases) {
    SCOPED_TRACE(f.device);
    resetIOState();
    console c(f.typed);
    auto s = make(c);
    std::string device = f.device;
    int count, size;
    EXPECT_EQ(s->Open(device, 48000, 2, 16, count, size), -1);
    const std::string text = c.printed();
    const std::string want = f.message;
    ASSERT_GE(text.size(), want.size());
    EXPECT_EQ(text.substr(text.size() - want.size()), want);
    EXPECT_EQ(s->running, 0);
  }
}

TEST_F(Streamer, FileDeviceFailsOnAnUnreadableInput) {
  console c;
  deviceOptions o;
  o.inFile = "/nonexistent/quarvelle.wav";
  auto s = make(c, o);
  std::string device = "1001";
  int count, size;
  EXPECT_EQ(s->Open(device, 48000, 2, 16, count, size), -1);
}

TEST_F(Streamer, RateAndCycleSizeAreWhatTheDeviceTook) {
  // A frame count of 0 gives 2048 bytes, the default 256 frames; 64 frames give 512 and 1000 give
  // 8000. Rates of 12 and -5 are refused, and the device stays at 48000.
  struct rateCase {
    int requested, frames;
    int srate, bufferSize;
  } cases[] = {
      {44100, 0, 44100, 2048},
      {96000, 64, 96000, 512},
      {12, 0, 48000, 2048},  // refused: the device keeps its rate
      {-5, 1000, 48000, 8000},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(r.requested);
    resetIOState();
    console c;
    deviceOptions o;
    o.framesPerCycle = r.frames;
    auto s = make(c, o);
    std::string device = "1000";
    int count, size;
    ASSERT_EQ(s->Open(device, r.requested, 2, 16, count, size), 0);
    EXPECT_EQ(s->srate, r.srate);
    EXPECT_EQ(size, r.bufferSize);
  }
}

// The file device in real time: its input loops the WAV, and with no host
// the chain passes audio unchanged, so the output file holds the input
// from its first frame, cycle after cycle.
TEST_F(Streamer, FileDeviceLoopsItsInputIntoTheOutputFile) {
  tempDir dir;
  const std::string in = dir.path + "/in.wav", out = dir.path + "/out.wav";
  {
    // 0.1 s so the 0.4 s run wraps around the loop several times.
    wavWriter w;
    // 4800 frames at 48000 Hz is 0.1 s. The left channel ramps up from 0 and the right ramps down
    // at half the slope, so any offset in the output shows at once.
    ASSERT_TRUE(w.open(in, 48000));
    std::vector<float> frames(4800 * 2);
    for (size_t i = 0; i < 4800; i++) {
      frames[2 * i] = float(i) / 4800;
      frames[2 * i + 1] = -float(i) / 9600;
    }
    w.write(frames.data(), 4800);
  }
  console c;
  deviceOptions o;
  o.inFile = in;
  o.outFile = out;
  auto s = make(c, o);
  std::string device = "1001";
  int count, size;
  ASSERT_EQ(s->Open(device, 48000, 2, 16, count, size), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The streamer is destroyed before out.wav is read; the test relies on that to finish the file.
  s.reset();

  wavData got, sent;
  std::string error;
  ASSERT_TRUE(readWavFile(out, &got, &error)) << error;
  ASSERT_TRUE(readWavFile(in, &sent, &error)) << error;
  EXPECT_EQ(got.sampleRate, 48000);
  const size_t frames = got.frames.size() / 2;
  // Paced in real time: about 0.4 s of audio, with room for a loaded machine.
  EXPECT_GE(frames, 4800u);
  EXPECT_LE(frames, 48000u);
  EXPECT_EQ(frames % 256, 0u);
  for (size_t i = 0; i < frames; i++) {
    // i % 4800 follows the input as it wraps, so output frame 4800 must equal input frame 0.
    ASSERT_EQ(got.frames[2 * i], sent.frames[2 * (i % 4800)]) << "frame " << i;
    ASSERT_EQ(got.frames[2 * i + 1], sent.frames[2 * (i % 4800) + 1]) << "frame " << i;
  }
}

}  // namespace
