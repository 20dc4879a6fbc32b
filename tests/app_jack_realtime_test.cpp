// Loading on stage, in real time: a JACK server with its dummy driver at 64
// frames a cycle (1.3 ms), a client of this test that plays the part of the
// sound device (a sine through the effect chain, processBlock in every
// cycle) and a second client that records what comes out and counts the
// server's xruns. While audio runs, the interface's work (a 1,000-line
// effect added, two ten-effect presets switched, twenty times) is done in
// keyboard passes; each stretch of work is followed by a baseline stretch:
// the very same work on a second host that no audio runs through, so that
// both use the processor alike (nothing here runs with real-time priority)
// and only the running host tells them apart. The work may not add xruns
// nor gaps in the recorded sine beyond the baseline's.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectLoad.h"
#include "effects/presetLoad.h"
#include "effects/watchdog.h"
#include "tests/jack_server.h"
#include "tests/stageFixtures.h"

namespace {

constexpr int kRate = 48000;
constexpr int kCycle = 64;
constexpr int kRounds = 20;
constexpr int64_t kCycleNs = int64_t{1000000000} * kCycle / kRate;  // 1.33 ms
constexpr long kRecordFrames = kRate * 60L;  // far more than the test takes

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The sine fed into the chain: 440 Hz repeats exactly every 48,000 frames,
// so it is computed from the frame number modulo that and never drifts.
float sent(long n) {
  return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(n % kRate) / kRate));
}
// What the chain makes of it: the gain effect halves it, every other effect
// passes it on unchanged.
float heard(long n) { return sent(n) * 0.5f; }

jack_client_t* openClient(const char* name, const std::string& server) {
  jack_status_t status;
  return jack_client_open(name, JackOptions(JackServerName | JackNoStartServer), &status, server.c_str());
}

// The sound device's part: every cycle a stretch of the sine goes through
// processBlock as interleaved stereo float, as the streamer hands it over.
struct engineClient {
  jack_client_t* client = nullptr;
  jack_port_t *outL = nullptr, *outR = nullptr;
  effectHost* host = nullptr;
  std::vector<float> block = std::vector<float>(8192 * 2);
  long frame = 0;
  std::atomic<int64_t> longestNs{0}, longestWaitNs{0};
  std::atomic<int> longWaits{0};  // callbacks that found the lock held for a cycle or more

  static int64_t keepLongest(std::atomic<int64_t>& longest, std::chrono::steady_clock::time_point since) {
    const int64_t ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
    if (ns > longest.load(std::memory_order_relaxed)) longest.store(ns, std::memory_order_relaxed);
    return ns;
  }

  static int process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<engineClient*>(arg);
    const auto start = std::chrono::steady_clock::now();
    if (n > 8192) return 0;
    for (jack_nframes_t i = 0; i < n; i++) self->block[2 * i] = self->block[2 * i + 1] = sent(self->frame + i);
    self->frame += n;
    // How long the interface kept the lock: timed from a failed try, so a
    // callback that was itself preempted before it got here (nothing runs
    // with real-time priority) is not taken for one that waited.
    if (std::unique_lock<std::mutex> probe(self->host->lock, std::try_to_lock); !probe.owns_lock()) {
      const auto asked = std::chrono::steady_clock::now();
      probe.lock();
      if (keepLongest(self->longestWaitNs, asked) >= kCycleNs) self->longWaits.fetch_add(1);
    }
    processBlock(self->host, self->block.data(), static_cast<int>(n * 2 * sizeof(float)));
    auto* l = static_cast<float*>(jack_port_get_buffer(self->outL, n));
    auto* r = static_cast<float*>(jack_port_get_buffer(self->outR, n));
    for (jack_nframes_t i = 0; i < n; i++) {
      l[i] = self->block[2 * i];
      r[i] = self->block[2 * i + 1];
    }
    keepLongest(self->longestNs, start);
    return 0;
  }
  bool open(const std::string& server) {
    client = openClient("qvengine", server);
    if (!client) return false;
    outL = jack_port_register(client, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outR = jack_port_register(client, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    return outL && outR && jack_activate(client) == 0;
  }
  ~engineClient() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
  }
};

// The listener: records both channels in order of arrival and counts the
// server's xruns.
struct recorderClient {
  jack_client_t* client = nullptr;
  jack_port_t *inL = nullptr, *inR = nullptr;
  std::vector<float> left = std::vector<float>(kRecordFrames), right = std::vector<float>(kRecordFrames);
  std::atomic<long> frames{0};
  std::atomic<int> xruns{0};

  static int process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<recorderClient*>(arg);
    const auto* l = static_cast<const float*>(jack_port_get_buffer(self->inL, n));
    const auto* r = static_cast<const float*>(jack_port_get_buffer(self->inR, n));
    long at = self->frames.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < n && at < kRecordFrames; i++, at++) {
      self->left[at] = l[i];
      self->right[at] = r[i];
    }
    self->frames.store(at, std::memory_order_release);
    return 0;
  }
  static int xrun(void* arg) {
    static_cast<recorderClient*>(arg)->xruns.fetch_add(1);
    return 0;
  }
  bool open(const std::string& server) {
    client = openClient("qvlisten", server);
    if (!client) return false;
    inL = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inR = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    jack_set_xrun_callback(client, xrun, this);
    return inL && inR && jack_activate(client) == 0;
  }
  ~recorderClient() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
  }
};

// Whether the 64 recorded frames from `at` are the sine heard `delay`
// frames late.
bool stretchMatches(const recorderClient& rec, long at, long delay) {
  for (long i = at; i < at + kCycle; i++)
    if (i < delay || rec.left[i] != heard(i - delay) || rec.right[i] != heard(i - delay)) return false;
  return true;
}

long findDelay(const recorderClient& rec, long at) {
  for (long d = 0; d < kRate && d <= at; d++)
    if (stretchMatches(rec, at, d)) return d;
  return -1;
}

// A stretch of the recording, of work or of its baseline twin, and what
// happened in it.
struct span {
  bool work = false;
  long from = 0, to = 0;
  int xruns = 0;
  int gaps = 0;
};

// Walks the recording a cycle at a time: a stretch that does not continue
// the sine where the last one left it is a gap.
void countGaps(const recorderClient& rec, std::vector<span>& spans, long start, long end) {
  long delay = -1;
  for (long at = start; at + kCycle <= end; at += kCycle) {
    if (delay >= 0 && stretchMatches(rec, at, delay)) continue;
    const bool wasFollowing = delay >= 0;
    delay = findDelay(rec, at);
    if (!wasFollowing) continue;  // the first match, not a gap
    for (span& s : spans)
      if (at >= s.from && at < s.to) s.gaps++;
  }
}

// A keyboard pass: the host lock held and published for the work inside.
template <class F>
void keyboardPass(effectHost& host, F work) {
  std::unique_lock<std::mutex> pass(host.lock);
  host.passLock = &pass;
  work();
  host.passLock = nullptr;
}

struct hostHolder {
  effectHost host;
  hostHolder() { hostInit(&host); }
  ~hostHolder() { hostDestroy(&host); }
};

// One stretch of the schedule: `during` runs while the xruns and the
// recorded frames are counted, and a little after, for what it left in
// flight.
template <class F>
span measure(recorderClient& rec, bool work, F during) {
  span s;
  s.work = work;
  s.from = rec.frames.load();
  const int x = rec.xruns.load();
  during();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s.xruns = rec.xruns.load() - x;
  s.to = rec.frames.load();
  return s;
}

TEST(JackRealtime, LoadsAndPresetSwitchesAddNoXrunsOrGaps) {
  ASSERT_TRUE(onPath("jackd") && onPath("jack_wait")) << "jackd2 is needed";
  jackServer server;
  ASSERT_TRUE(server.start("qvrt", kCycle)) << server.log();

  hostHolder holder;
  effectHost& host = holder.host;
  setRootDir(&host, server.dir());
  writeStageEffects(server.dir());
  setAudioFormat(&host, kRate, 2, 33);
  host.uiActive = 1;
  ASSERT_TRUE(presetLoad(&host, 0, 1));
  ASSERT_EQ(host.queue.size(), 10u) << host.statusText;
  hostHolder shadowHolder;
  effectHost& shadow = shadowHolder.host;
  setRootDir(&shadow, server.dir());
  setAudioFormat(&shadow, kRate, 2, 33);
  watchdogGuard watchdog;

  recorderClient rec;
  engineClient engine;
  engine.host = &host;
  ASSERT_TRUE(rec.open(server.name()));
  ASSERT_TRUE(engine.open(server.name()));
  ASSERT_EQ(jack_get_buffer_size(engine.client), static_cast<jack_nframes_t>(kCycle));
  ASSERT_EQ(jack_connect(engine.client, "qvengine:out_l", "qvlisten:in_l"), 0);
  ASSERT_EQ(jack_connect(engine.client, "qvengine:out_r", "qvlisten:in_r"), 0);

  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // audio settles

  const auto loadsInto = [](effectHost& h, int round) {
    keyboardPass(h, [&] { presetLoad(&h, 0, round % 2 ? 1 : 2); });
    keyboardPass(h, [&] { addEffect(&h, "big", 3, false, false); });
  };
  std::vector<span> spans;
  for (int round = 0; round < kRounds; round++) {
    spans.push_back(measure(rec, true, [&] { loadsInto(host, round); }));
    spans.push_back(measure(rec, false, [&] { loadsInto(shadow, round); }));
  }
  ASSERT_EQ(host.queue.size(), 11u) << host.statusText;
  const int64_t longestCallback = engine.longestNs.load(), longestWait = engine.longestWaitNs.load();
  const int longWaits = engine.longWaits.load();
  jack_deactivate(engine.client);
  jack_deactivate(rec.client);

  countGaps(rec, spans, spans.front().from, spans.back().to);
  int workXruns = 0, baseXruns = 0, workGaps = 0, baseGaps = 0;
  long workFrames = 0;
  for (const span& s : spans) {
    (s.work ? workXruns : baseXruns) += s.xruns;
    (s.work ? workGaps : baseGaps) += s.gaps;
    if (s.work) workFrames += s.to - s.from;
  }
  std::printf(
      "loads: %.2f s of audio, %d xruns, %d gaps; baseline: %d xruns, %d gaps; longest callback %.3f ms, "
      "longest wait for the lock %.3f ms, %d waits of a cycle or more\n",
      double(workFrames) / kRate, workXruns, workGaps, baseXruns, baseGaps, longestCallback / 1e6, longestWait / 1e6,
      longWaits);

  EXPECT_GT(workFrames, 0);
  // Without real-time priority a busy machine makes the server miss cycles
  // on its own; past five a round the baseline says nothing about loading.
  if (baseXruns > 5 * kRounds || baseGaps > 5 * kRounds)
    GTEST_SKIP() << "the machine is too busy for audio at 64 frames a cycle: " << baseXruns << " xruns and "
                 << baseGaps << " gaps in the baseline";
  // A load held under the lock stalls the audio for the whole compile, and
  // the server's dummy driver waits for a late client more than it drops
  // its cycle: the stall shows most plainly as a callback that waited a
  // whole cycle for the lock, then as gaps; xruns follow less surely.
  // The wait is timed only when the lock was found held, so it is how long
  // the interface kept it: compiling under the lock has shown waits of 2.7
  // to 4.8 ms here, and loading as it should shows none at all.
  EXPECT_LT(longestWait, kCycleNs) << "the audio thread waited a whole cycle for the lock (" << longWaits
                                   << " times)";
  // Xruns and gaps come and go with the load of the machine in both
  // stretches alike (9 xruns against 2, and 19 gaps against 7 under the
  // sanitizers, have been seen with nothing wrong); stalls under the lock
  // have mostly brought several times more.
  EXPECT_LE(workXruns, 2 * baseXruns + 8);
  EXPECT_LE(workGaps, 2 * baseGaps + 8);
}

}  // namespace
