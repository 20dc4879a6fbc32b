// The JACK MIDI input: a small JACK client of its own with one MIDI input
// port. PortAudio's JACK client (named "quarvelle", carrying the audio
// ports) keeps its handle to itself, so MIDI comes in through this second
// client, "quarvelle-midi"; its port also answers to the alias
// "quarvelle:midi_in", so connections can name it beside the audio ports.
#pragma once

#include <atomic>

class midiRing;
typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

class jackMidiInput {
 public:
  // Events go into ring, which must outlive the open input.
  explicit jackMidiInput(midiRing* ring) : ring_(ring) {}
  ~jackMidiInput() { close(); }
  jackMidiInput(const jackMidiInput&) = delete;
  jackMidiInput& operator=(const jackMidiInput&) = delete;

  // Connects to the running JACK server (the default one, or the one
  // JACK_DEFAULT_SERVER names) and activates the port; false, quietly,
  // when no server runs or the port cannot be made.
  bool open();
  // Deactivates and leaves the server; the ring is no longer written.
  void close();
  bool isOpen() const { return client_ != nullptr; }
  // The port's full name ("quarvelle-midi:midi_in"), empty when closed.
  const char* portName() const;

 private:
  static int process(unsigned frames, void* self);
  static void serverGone(void* self);

  midiRing* ring_;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> serverAlive_{false};
};
