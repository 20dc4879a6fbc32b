// The JACK MIDI input on a real server (jackd with its dummy driver, under
// a name of the test's own): a client of this test connects to the port by
// its alias and sends events; they come out of the ring whole and in order.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "midi/jackMidiInput.h"
#include "midi/midiRing.h"
#include "tests/jack_server.h"

namespace {

template <class F>
bool waitUntil(F done, int seconds) {
  for (int i = 0; i < seconds * 100; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Writes each queued event in a cycle of its own.
struct sender {
  jack_client_t* client = nullptr;
  jack_port_t* out = nullptr;
  std::vector<std::vector<uint8_t>> events;
  std::atomic<size_t> sent{0};
  std::atomic<bool> go{false};
  std::atomic<bool> probing{false};

  static int process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<sender*>(arg);
    void* buffer = jack_port_get_buffer(self->out, n);
    jack_midi_clear_buffer(buffer);
    if (self->probing.load()) {
      static const uint8_t probe[] = {0xB0, 0, 0};
      jack_midi_event_write(buffer, 0, probe, sizeof probe);
      return 0;
    }
    const size_t i = self->sent.load();
    if (self->go.load() && i < self->events.size() &&
        jack_midi_event_write(buffer, 0, self->events[i].data(), self->events[i].size()) == 0)
      self->sent.store(i + 1);
    return 0;
  }
  bool open() {
    client = jack_client_open("qvtestsend", JackNoStartServer, nullptr);
    if (!client) return false;
    out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    return out && jack_activate(client) == 0;
  }
  ~sender() {
    if (client) {
      jack_deactivate(client);
      jack_client_close(client);
    }
  }
};

TEST(MidiJackInput, EventsReachTheRingWholeAndInOrder) {
  if (std::system("command -v jackd >/dev/null && command -v jack_wait >/dev/null") != 0)
    GTEST_FAIL() << "jackd2 is needed";
  jackServer server;
  ASSERT_TRUE(server.start("qvmidi", 256)) << server.log();

  midiRing ring;
  jackMidiInput input(&ring);
  ASSERT_TRUE(input.open());
  EXPECT_STREQ(input.portName(), "quarvelle-midi:midi_in");

  sender s;
  ASSERT_TRUE(s.open());
  ASSERT_EQ(jack_connect(s.client, jack_port_name(s.out), "quarvelle:midi_in"), 0) << "the alias names the port";
  s.events = {{0xB0, 21, 127}, {0xF0, 0x7E, 0x01, 0xF7}, {0xC0, 5}, {0xB0, 22, 1, 23, 2}, {0x90, 60, 100}};
  // A connection takes effect some cycles after jack_connect returns (many
  // on a busy machine): a probe is sent every cycle until one arrives, then
  // the ring is emptied once nothing more comes.
  uint8_t scratch[256];
  s.probing.store(true);
  ASSERT_TRUE(waitUntil([&] { return ring.pop(scratch, sizeof scratch) > 0; }, 10)) << "the connection never carried";
  s.probing.store(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (ring.pop(scratch, sizeof scratch) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.go.store(true);
  ASSERT_TRUE(waitUntil([&] { return s.sent.load() == s.events.size(); }, 10));

  std::vector<uint8_t> want, got;
  for (const auto& e : s.events) want.insert(want.end(), e.begin(), e.end());
  ASSERT_TRUE(waitUntil(
      [&] {
        uint8_t bytes[64];
        const size_t n = ring.pop(bytes, sizeof bytes);
        got.insert(got.end(), bytes, bytes + n);
        return got.size() >= want.size();
      },
      10));
  EXPECT_EQ(got, want);
  EXPECT_EQ(ring.dropped(), 0u);

  input.close();
  EXPECT_FALSE(input.isOpen());
  EXPECT_EQ(jack_port_by_name(s.client, "quarvelle-midi:midi_in"), nullptr) << "the port is gone";
}

TEST(MidiJackInput, WithoutAServerItStaysClosedQuietly) {
  setenv("JACK_DEFAULT_SERVER", ("qvnone" + std::to_string(getpid())).c_str(), 1);
  midiRing ring;
  jackMidiInput input(&ring);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(input.open());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(input.isOpen());
  EXPECT_STREQ(input.portName(), "");
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
