// The JACK device on a dummy-driver server: its ports and their
// connections, the latency it reports, xrun counting, a period change and
// the server going away; and the streamer's side of a cycle that grows
// while running, with a stand-in device.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/audioStreamer.h"
#include "app/ioProcs.h"
#include "app/jackDevices.h"
#include "effects/effectHost.h"
#include "tests/allocationCounter.h"
#include "tests/jack_server.h"

namespace {

// Polls every 20 ms, so `seconds` * 50 tries (20 s is 1000 polls), then checks once more so a
// condition met during the last sleep still counts.
template <class F>
bool waitUntil(F done, int seconds) {
  for (int i = 0; i < seconds * 50; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Asks the shell whether `command -v` finds the tool; only an exit status of 0 counts as found,
// and all output is thrown away.
bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What the IO proc saw, and a stall the test can ask for.
struct procLog {
  // The IO proc writes these on the device's thread while the test reads them, so the counters are
  // atomic; the channel counts are plain and read only after a wait on `cycles`.
  std::atomic<long> cycles{0};
  std::atomic<uint32_t> lastFrames{0};
  std::atomic<bool> stallOnce{false};
  uint32_t inChannels = 0, outChannels = 0;
};

// Records only when exactly one buffer comes in. Frames are bytes over channels times 4-byte
// samples: 256 frames of 3 channels is 3072 bytes, and 3072 / (3 * 4) gives 256.
void loggingProc(const audioBufferList* in, audioBufferList* out, void* client) {
  auto* log = static_cast<procLog*>(client);
  if (in && in->count == 1) {
    log->inChannels = in->buffers[0].channels;
    log->lastFrames = in->buffers[0].byteSize / (in->buffers[0].channels * 4);
  }
  if (out && out->count == 1) log->outChannels = out->buffers[0].channels;
  // Far longer than a period: the server misses its deadline.
  if (log->stallOnce.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  log->cycles++;
}

// A client of the test's own, to look at the graph from outside.
struct observer {
  jack_client_t* client = nullptr;
  // JackNoStartServer keeps it on the server already running. On failure `client` stays null,
  // which the tests assert against before using it.
  observer() {
    jack_status_t status;
    client = jack_client_open("qvobserver", JackNoStartServer, &status);
  }
  ~observer() {
    if (client) jack_client_close(client);
  }
  // Sorted so the result compares equal to a literal list whatever order JACK returns.
  std::vector<std::string> ports(const char* pattern, unsigned long flags) const {
    std::vector<std::string> names;
    if (const char** p = jack_get_ports(client, pattern, JACK_DEFAULT_AUDIO_TYPE, flags)) {
      for (const char** q = p; *q; q++) names.push_back(*q);
      jack_free(p);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> connections(const std::string& port) const {
    std::vector<std::string> names;
    jack_port_t* p = jack_port_by_name(client, port.c_str());
    if (!p) return names;
    if (const char** c = jack_port_get_all_connections(client, p)) {
      for (const char** q = c; *q; q++) names.push_back(*q);
      jack_free(c);
    }
    return names;
  }
  // A port that does not exist reports the range {0, 0}.
  jack_latency_range_t latency(const std::string& port, jack_latency_callback_mode_t mode) const {
    jack_latency_range_t r{0, 0};
    if (jack_port_t* p = jack_port_by_name(client, port.c_str())) jack_port_get_latency_range(p, mode, &r);
    return r;
  }
};

bool sameRange(jack_latency_range_t a, jack_latency_range_t b) { return a.min == b.min && a.max == b.max; }

class JackDevice : public ::testing::Test {
 protected:
  // Both tools are needed by `jackServer::start`, which spawns jackd and waits on it with
  // jack_wait.
  void SetUp() override {
    if (!onPath("jackd") || !onPath("jack_wait")) GTEST_SKIP() << "jackd2 is not installed";
  }
  jackServer server;
};

TEST_F(JackDevice, PortsFollowThePhysicalOnesAndAddNoLatency) {
  // "-C 3" asks the dummy driver for three capture ports, which the device must mirror as three
  // input channels.
  ASSERT_TRUE(server.start("qvjdevports", 256, {"-C", "3"})) << server.log();
  jackDevices dev;
  ASSERT_EQ(dev.deviceIds(), std::vector<int>{kJackDeviceId});
  EXPECT_EQ(dev.deviceName(kJackDeviceId), "JACK: " + server.name());
  double rate = 0;
  ASSERT_TRUE(dev.sampleRate(kJackDeviceId, ioDirection::input, &rate));
  EXPECT_EQ(rate, 48000);
  // The request is ignored. The rate read back stays the server's 48000.
  dev.setSampleRate(kJackDeviceId, ioDirection::input, 44100);
  ASSERT_TRUE(dev.sampleRate(kJackDeviceId, ioDirection::input, &rate));
  EXPECT_EQ(rate, 48000) << "the server's rate is the only one";

  const std::vector<bufferShape> in = dev.streamConfig(kJackDeviceId, ioDirection::input);
  const std::vector<bufferShape> out = dev.streamConfig(kJackDeviceId, ioDirection::output);
  ASSERT_EQ(in.size(), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(in[0].channels, 3u);
  // One period of 256 frames over 3 channels of 4-byte samples is 3072 bytes. The maximum uses
  // kMaxFrames in the same way.
  EXPECT_EQ(in[0].byteSize, 256u * 3 * 4);
  EXPECT_EQ(in[0].maxByteSize, jackDevices::kMaxFrames * 3 * 4);
  EXPECT_EQ(out[0].channels, 2u);

  procLog log;
  ASSERT_TRUE(dev.addIOProc(kJackDeviceId, loggingProc, &log, true, true));
  ASSERT_TRUE(dev.start(kJackDeviceId));
  ASSERT_TRUE(waitUntil([&] { return log.cycles.load() > 10; }, 20)) << "no process cycles";
  EXPECT_EQ(log.lastFrames.load(), 256u);
  EXPECT_EQ(log.inChannels, 3u);
  EXPECT_EQ(log.outChannels, 2u);

  observer obs;
  ASSERT_NE(obs.client, nullptr);
  const std::string me = "quarvelle";
  EXPECT_EQ(obs.ports("^quarvelle:", JackPortIsInput),
            (std::vector<std::string>{"quarvelle:in_0", "quarvelle:in_1", "quarvelle:in_2"}));
  EXPECT_EQ(obs.ports("^quarvelle:", JackPortIsOutput),
            (std::vector<std::string>{"quarvelle:out_0", "quarvelle:out_1"}));
  // Ports pair by index with the physical ones numbered from 1: in_0 with capture_1, out_1 with
  // playback_2.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(obs.connections(me + ":in_" + std::to_string(i)),
              std::vector<std::string>{"system:capture_" + std::to_string(i + 1)});
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(obs.connections(me + ":out_" + std::to_string(i)),
              std::vector<std::string>{"system:playback_" + std::to_string(i + 1)});

  // What enters an input leaves the outputs in the same cycle, so the
  // outputs carry the capture latency of what feeds the inputs, and the
  // inputs the playback latency of what the outputs feed.
  const jack_latency_range_t capture = obs.latency("system:capture_1", JackCaptureLatency);
  const jack_latency_range_t playback = obs.latency("system:playback_1", JackPlaybackLatency);
  // Polled for up to 10 s rather than read once, since the reported ranges need not be in place as
  // soon as the ports connect.
  EXPECT_TRUE(waitUntil(
      [&] {
        return sameRange(obs.latency("quarvelle:out_0", JackCaptureLatency), capture) &&
               sameRange(obs.latency("quarvelle:in_0", JackPlaybackLatency), playback);
      },
      10))
      << "capture " << capture.min << "-" << capture.max << " reported "
      << obs.latency("quarvelle:out_0", JackCaptureLatency).max << "; playback " << playback.min << "-"
      << playback.max << " reported " << obs.latency("quarvelle:in_0", JackPlaybackLatency).max;
  EXPECT_GT(playback.max, 0u) << "the dummy driver reports no playback latency: the check above proves little";

  dev.stop(kJackDeviceId);
  dev.removeIOProc(kJackDeviceId);
  // Flags of 0 match ports of either direction, so no port of the device may remain after stop and
  // removeIOProc.
  EXPECT_TRUE(obs.ports("^quarvelle:", 0).empty()) << "ports left behind";
}

TEST_F(JackDevice, XrunsCountAndAPeriodChangeIsFollowed) {
  ASSERT_TRUE(server.start("qvjdevxrun", 256)) << server.log();
  // The xrun counts are read from this host through `theHost`. The device lives in the inner block
  // so it is gone before the pointer is cleared.
  effectHost host;
  theHost = &host;
  {
    jackDevices dev;
    procLog log;
    ASSERT_TRUE(dev.addIOProc(kJackDeviceId, loggingProc, &log, true, true));
    ASSERT_TRUE(dev.start(kJackDeviceId));
    ASSERT_TRUE(waitUntil([&] { return log.cycles.load() > 10; }, 20)) << "no process cycles";
    // One stall of 200 ms against a period of 256 / 48000, about 5.3 ms, should produce both an
    // overrun and an underrun.
    log.stallOnce = true;
    EXPECT_TRUE(waitUntil([&] { return host.overrunCount > 0 && host.underrunCount > 0; }, 10))
        << "overruns " << host.overrunCount << ", underruns " << host.underrunCount;

    observer obs;
    ASSERT_NE(obs.client, nullptr);
    // Any client can change the server's period. The device must pick up the new 1024 frames
    // without being reopened.
    ASSERT_EQ(jack_set_buffer_size(obs.client, 1024), 0);
    EXPECT_TRUE(waitUntil([&] { return dev.currentCycleFrames(kJackDeviceId) == 1024; }, 10));
    // Taken once the device reports 1024, so the wait below needs more than five further cycles,
    // the last of them 1024 frames long.
    const long before = log.cycles.load();
    EXPECT_TRUE(waitUntil([&] { return log.cycles.load() > before + 5 && log.lastFrames.load() == 1024; }, 20))
        << "cycles of the new period did not arrive; last " << log.lastFrames.load();
  }
  theHost = nullptr;
}

TEST_F(JackDevice, TheServerGoingAwayStopsTheDeviceWithItsReason) {
  ASSERT_TRUE(server.start("qvjdevgone", 256)) << server.log();
  // Held by pointer so the closing thread below can destroy it.
  auto dev = std::make_unique<jackDevices>();
  procLog log;
  ASSERT_TRUE(dev->addIOProc(kJackDeviceId, loggingProc, &log, true, true));
  ASSERT_TRUE(dev->start(kJackDeviceId));
  ASSERT_TRUE(waitUntil([&] { return log.cycles.load() > 10; }, 20));
  EXPECT_EQ(dev->stoppedReason(kJackDeviceId), "");

  server.stop();
  ASSERT_TRUE(waitUntil([&] { return !dev->stoppedReason(kJackDeviceId).empty(); }, 15));
  // rfind from position 0 returns 0 only when the reason begins with the prefix.
  EXPECT_EQ(dev->stoppedReason(kJackDeviceId).rfind("Audio stopped: ", 0), 0u) << dev->stoppedReason(kJackDeviceId);

  // Stopping and closing a client whose server is gone must not hang.
  auto closing = std::async(std::launch::async, [&] {
    dev->stop(kJackDeviceId);
    dev->removeIOProc(kJackDeviceId);
    dev.reset();
  });
  ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "closing the device hangs";
}

// A device whose cycle can grow to four times the size it opened with.
class growingDevice : public audioDeviceSet {
 public:
  std::vector<int> deviceIds() override { return {1}; }
  std::string deviceName(int) override { return "growing"; }
  bool sampleRate(int, ioDirection, double* rate) override {
    *rate = 48000;
    return true;
  }
  void setSampleRate(int, ioDirection, double) override {}
  // Two channels of 4-byte samples: 256 frames is 2048 bytes, and the largest cycle of 1024 frames
  // is 8192.
  std::vector<bufferShape> streamConfig(int, ioDirection) override { return {bufferShape{2, 256 * 8, 1024 * 8}}; }
  bool addIOProc(int, audioIOProc p, void* c, bool, bool) override {
    proc = p;
    client = c;
    return true;
  }
  bool start(int) override { return true; }
  void stop(int) override {}
  void removeIOProc(int) override { proc = nullptr; }
  // The test raises `frames` directly to grow the cycle without any notice to the streamer.
  uint32_t currentCycleFrames(int) override { return frames; }
  std::string stoppedReason(int) override { return stopped; }

  audioIOProc proc = nullptr;
  void* client = nullptr;
  uint32_t frames = 256;
  std::string stopped;
};

TEST(JackStreamer, ACycleGrownWhileRunningNeitherAllocatesNorGoesUnseen) {
  // The streamer works on shared IO state and the channel selection, so both are reset before and
  // after the test.
  resetIOState();
  ioChannels = channelSelection{};
  auto owned = std::make_unique<growingDevice>();
  // The streamer takes ownership. This raw pointer stays valid only while `s` exists.
  growingDevice* dev = owned.get();
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  {
    audioStreamer_PortAudio s(std::move(owned), in, out);
    std::string device = "1";
    int count = -1, size = -1;
    // `count` and `size` are outputs; `size` must come back as the opening cycle's 2048 bytes.
    ASSERT_EQ(s.Open(device, 48000, 2, 16, count, size), 0);
    EXPECT_EQ(size, 256 * 8);
    EXPECT_EQ(s.cycleBytes(), 256 * 8);
    ASSERT_NE(dev->proc, nullptr);

    // The streamer must learn the new size by asking the device's `currentCycleFrames`, since
    // nothing else tells it.
    dev->frames = 1024;
    EXPECT_EQ(s.cycleBytes(), 1024 * 8) << "the title would not follow";
    std::vector<float> inFrames(1024 * 2, 0.25f), outFrames(1024 * 2, 0.0f);
    audioBuffer a{2, 1024 * 8, inFrames.data()}, b{2, 1024 * 8, outFrames.data()};
    audioBufferList inList{1, &a}, outList{1, &b};
#if QV_COUNT_ALLOCATIONS
    const long before = allocationCount.load();
#endif
    // Calls the registered proc as the device's own cycle would, with the client pointer the
    // streamer gave it.
    dev->proc(&inList, &outList, dev->client);
#if QV_COUNT_ALLOCATIONS
    // Checked only in builds that count allocations.
    EXPECT_EQ(allocationCount.load() - before, 0) << "the first cycle of the larger size allocated";
#endif
    // Index 2047 is the last sample of 1024 frames of 2 channels. It reads 0.25 only if the whole
    // grown cycle reached the output.
    EXPECT_EQ(outFrames[2047], 0.25f) << "the larger cycle did not pass";

    EXPECT_EQ(s.stoppedReason(), "");
    dev->stopped = "Audio stopped: gone";
    // The streamer passes the device's stop reason through unchanged.
    EXPECT_EQ(s.stoppedReason(), "Audio stopped: gone");
  }
  // The temporary files are closed only after the streamer's block has ended.
  std::fclose(in);
  std::fclose(out);
  resetIOState();
}

}  // namespace
