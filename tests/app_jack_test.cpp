// Quarvelle on a real audio server in real time: jackd with its dummy
// driver, Quarvelle opened on the JACK device found by name in its own
// device list, a known signal fed into its input ports by a JACK client of
// this test, and its output ports recorded and compared with that signal.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/jack_server.h"

namespace {

bool onPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The known signal: a different sine on each channel, a pure function of
// the frame number so the recording can be checked against it exactly.
float sentLeft(long n) { return 0.5f * std::sin(2 * 3.14159265358979 * 440.0 * double(n) / 48000.0); }
float sentRight(long n) { return 0.25f * std::sin(2 * 3.14159265358979 * 1000.0 * double(n) / 48000.0); }

constexpr long kRecordFrames = 48000 * 3;

// Feeds the signal out of its two ports and records what comes back.
struct testClient {
  jack_client_t* client = nullptr;
  jack_port_t *sendL = nullptr, *sendR = nullptr, *recvL = nullptr, *recvR = nullptr;
  std::vector<float> gotL = std::vector<float>(kRecordFrames), gotR = std::vector<float>(kRecordFrames);
  std::atomic<long> frame{0};

  static int process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<testClient*>(arg);
    auto* outL = static_cast<float*>(jack_port_get_buffer(self->sendL, n));
    auto* outR = static_cast<float*>(jack_port_get_buffer(self->sendR, n));
    auto* inL = static_cast<const float*>(jack_port_get_buffer(self->recvL, n));
    auto* inR = static_cast<const float*>(jack_port_get_buffer(self->recvR, n));
    long f = self->frame.load();
    for (jack_nframes_t i = 0; i < n; i++, f++) {
      outL[i] = sentLeft(f);
      outR[i] = sentRight(f);
      if (f < kRecordFrames) {
        self->gotL[f] = inL[i];
        self->gotR[f] = inR[i];
      }
    }
    self->frame.store(f);
    return 0;
  }

  bool open(const std::string& server) {
    jack_status_t status;
    client = jack_client_open("qvtest", JackOptions(JackServerName | JackNoStartServer), &status, server.c_str());
    if (!client) return false;
    sendL = jack_port_register(client, "send_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    sendR = jack_port_register(client, "send_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    recvL = jack_port_register(client, "recv_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    recvR = jack_port_register(client, "recv_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!sendL || !sendR || !recvL || !recvR) return false;
    jack_set_process_callback(client, process, this);
    return jack_activate(client) == 0;
  }

  // Quarvelle's ports of one kind, sorted, once both of its pairs are there.
  std::vector<std::string> quarvellePorts(unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, "^quarvelle:", JACK_DEFAULT_AUDIO_TYPE, flags);
    if (ports) {
      for (const char** p = ports; *p; p++) names.push_back(*p);
      jack_free(ports);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ~testClient() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
  }
};

// Everything the test starts, stopped again whatever happens: Quarvelle's
// tmux server before the JACK server.
struct jackFixture {
  jackServer server;
  std::string sock = "qvjack" + std::to_string(getpid());
  std::string dir = server.dir();

  bool startJackd() { return server.start("qvendtoend", 256); }

  ~jackFixture() { std::system(("tmux -L '" + sock + "' kill-server >/dev/null 2>&1").c_str()); }
};

// The id the device list gives the JACK device, or 0.
int jackDeviceId(const std::string& bin, const std::string& dir) {
  std::system(("'" + bin + "' </dev/null >'" + dir + "/list.txt' 2>'" + dir + "/list.err'").c_str());
  std::istringstream list(slurp(dir + "/list.txt"));
  std::string line;
  while (std::getline(list, line)) {
    int id = 0;
    char name[256] = {};
    if (std::sscanf(line.c_str(), " %d: '%255[^']'", &id, name) == 2 && std::string(name).find("JACK") == 0)
      return id;
  }
  return 0;
}

template <class F>
bool waitUntil(F done, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

TEST(JackEndToEnd, SignalPassesThroughQuarvelleUnchanged) {
  const char* bin = std::getenv("QUARVELLE_BIN");
  if (!bin) GTEST_SKIP() << "QUARVELLE_BIN not set";
  ASSERT_TRUE(onPath("jackd") && onPath("jack_wait") && onPath("tmux")) << "jackd2 and tmux are needed";
  jackFixture fx;
  ASSERT_TRUE(fx.startJackd()) << fx.server.log();

  const int id = jackDeviceId(bin, fx.dir);
  ASSERT_GT(id, 0) << "no JACK device in the list:\n" << slurp(fx.dir + "/list.txt");
  EXPECT_EQ(slurp(fx.dir + "/list.err"), "") << "the sound libraries spoke on standard error";

  const std::string cmd = "tmux -L '" + fx.sock + "' -f /dev/null new-session -d -s qv -x 100 -y 30 \"'" +
                          std::string(bin) + "' -in " + std::to_string(id) + " -root '" + QV_SOURCE_DIR +
                          "'; echo \\$? > '" + fx.dir + "/status'; sleep 600\"";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  testClient tc;
  ASSERT_TRUE(tc.open(fx.server.name()));
  std::vector<std::string> ins, outs;
  ASSERT_TRUE(waitUntil(
      [&] {
        ins = tc.quarvellePorts(JackPortIsInput);
        outs = tc.quarvellePorts(JackPortIsOutput);
        return ins.size() >= 2 && outs.size() >= 2;
      },
      15))
      << "Quarvelle's ports did not appear";
  const char* me = jack_get_client_name(tc.client);
  ASSERT_EQ(jack_connect(tc.client, (std::string(me) + ":send_l").c_str(), ins[0].c_str()), 0);
  ASSERT_EQ(jack_connect(tc.client, (std::string(me) + ":send_r").c_str(), ins[1].c_str()), 0);
  ASSERT_EQ(jack_connect(tc.client, outs[0].c_str(), (std::string(me) + ":recv_l").c_str()), 0);
  ASSERT_EQ(jack_connect(tc.client, outs[1].c_str(), (std::string(me) + ":recv_r").c_str()), 0);
  ASSERT_TRUE(waitUntil([&] { return tc.frame.load() >= kRecordFrames; }, 30)) << "the server stopped running";
  jack_deactivate(tc.client);

  // The output is the input, delayed by a whole number of frames. On a
  // loaded machine the server may miss cycles (it runs without real-time
  // priority), which changes the delay from there on, so each stretch of
  // 256 frames is matched on its own: both channels exactly equal to the
  // sent signal at some delay below half a second.
  auto stretchDelay = [&](long start) -> long {
    for (long d = 0; d < 24000 && d <= start; d++) {
      bool same = true;
      for (long i = start; i < start + 256 && same; i++)
        same = tc.gotL[i] == sentLeft(i - d) && tc.gotR[i] == sentRight(i - d);
      if (same) return d;
    }
    return -1;
  };
  long stretches = 0, matched = 0, firstDelay = -1;
  for (long start = 24000; start + 256 <= kRecordFrames; start += 256) {
    const long d = stretchDelay(start);
    stretches++;
    if (d >= 0) matched++;
    if (firstDelay < 0) firstDelay = d;
  }
  EXPECT_GE(matched, stretches * 6 / 10) << "only " << matched << " of " << stretches
                                         << " stretches carry the sent signal; first delay " << firstDelay;

  std::system(("tmux -L '" + fx.sock + "' send-keys -t qv q").c_str());
  ASSERT_TRUE(waitUntil([&] { return !slurp(fx.dir + "/status").empty(); }, 10)) << "Quarvelle did not quit";
  EXPECT_EQ(slurp(fx.dir + "/status"), "0\n");
}

}  // namespace
