#include "midi/jackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include "midi/midiRing.h"

namespace {

constexpr const char* kClientName = "quarvelle-midi";
constexpr const char* kPortName = "midi_in";
constexpr const char* kPortAlias = "quarvelle:midi_in";

// The JACK library reports a server it cannot reach on standard error; a
// machine without one simply has no JACK MIDI.
void jackSilent(const char*) {}

}  // namespace

// The real-time thread: copy each event into the ring and nothing else.
int jackMidiInput::process(unsigned frames, void* arg) {
  auto* self = static_cast<jackMidiInput*>(arg);
  void* buffer = jack_port_get_buffer(self->port_, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; i++) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0) self->ring_->push(event.buffer, event.size);
  }
  return 0;
}

void jackMidiInput::serverGone(void* arg) {
  static_cast<jackMidiInput*>(arg)->serverAlive_.store(false);
}

bool jackMidiInput::open() {
  close();
  jack_set_error_function(jackSilent);
  jack_set_info_function(jackSilent);
  jack_status_t status;
  client_ = jack_client_open(kClientName, JackNoStartServer, &status);
  if (!client_) return false;
  port_ = jack_port_register(client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
  if (!port_) {
    close();
    return false;
  }
  jack_port_set_alias(port_, kPortAlias);
  jack_set_process_callback(client_, process, this);
  jack_on_shutdown(client_, serverGone, this);
  serverAlive_.store(true);
  if (jack_activate(client_) != 0) {
    close();
    return false;
  }
  return true;
}

void jackMidiInput::close() {
  if (!client_) return;
  // After the server went away the client only needs freeing.
  if (serverAlive_.load()) jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
  port_ = nullptr;
  serverAlive_.store(false);
}

const char* jackMidiInput::portName() const { return port_ ? jack_port_name(port_) : ""; }
