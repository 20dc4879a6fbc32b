// The MIDI tests' controller: a JACK client that connects its MIDI output
// to a port and sends the given events, one per process cycle.
//
//   qv_midi_send PORT EVENT...
//
// PORT is a port name or alias ("quarvelle:midi_in"); each EVENT is the
// hexadecimal bytes of one JACK MIDI event ("b0157f", or "b0157f157e" for a
// controller pair in running status). The server is the one
// JACK_DEFAULT_SERVER names. Exit status 0 once every event has gone out.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::vector<unsigned char>> events;
std::atomic<bool> sending{false};
std::atomic<int> cyclesSinceStart{0};
std::atomic<size_t> sent{0};
jack_port_t* out = nullptr;

// Cycles are counted from the first one whose graph has the connection (a
// busy server may take several to switch to it), and a couple more pass
// before the first event.
constexpr int kSettleCycles = 2;

int process(jack_nframes_t frames, void*) {
  void* buffer = jack_port_get_buffer(out, frames);
  jack_midi_clear_buffer(buffer);
  if (!sending.load() || jack_port_connected(out) <= 0) return 0;
  const int cycle = cyclesSinceStart.fetch_add(1);
  const size_t i = sent.load();
  if (cycle >= kSettleCycles && i < events.size()) {
    if (jack_midi_event_write(buffer, 0, events[i].data(), events[i].size()) == 0) sent.store(i + 1);
  }
  return 0;
}

bool parseHex(const char* text, std::vector<unsigned char>* bytes) {
  const size_t n = std::strlen(text);
  if (n == 0 || n % 2) return false;
  for (size_t i = 0; i < n; i += 2) {
    unsigned v;
    if (std::sscanf(text + i, "%2x", &v) != 1) return false;
    bytes->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

template <class F>
bool waitFor(F done, int seconds) {
  for (int i = 0; i < seconds * 100; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PORT HEXBYTES...\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; i++) {
    std::vector<unsigned char> bytes;
    if (!parseHex(argv[i], &bytes)) {
      std::fprintf(stderr, "not hexadecimal bytes: %s\n", argv[i]);
      return 2;
    }
    events.push_back(bytes);
  }
  jack_status_t status;
  jack_client_t* client = jack_client_open("qvmidisend", JackNoStartServer, &status);
  if (!client) {
    std::fprintf(stderr, "no JACK server\n");
    return 1;
  }
  out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(client, process, nullptr);
  int rc = 1;
  if (!out || jack_activate(client) != 0) {
    std::fprintf(stderr, "cannot start the sender\n");
  } else if (!waitFor([&] { return jack_port_by_name(client, argv[1]) != nullptr; }, 15)) {
    std::fprintf(stderr, "no port %s\n", argv[1]);
  } else if (jack_connect(client, jack_port_name(out), argv[1]) != 0) {
    std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
  } else {
    sending.store(true);
    if (waitFor([&] { return sent.load() == events.size(); }, 15)) {
      // Let the last event through the cycle it was written in.
      const int last = cyclesSinceStart.load();
      waitFor([&] { return cyclesSinceStart.load() > last + 2; }, 5);
      rc = 0;
    } else {
      std::fprintf(stderr, "sent %zu of %zu events\n", sent.load(), events.size());
    }
  }
  jack_deactivate(client);
  jack_client_close(client);
  return rc;
}
