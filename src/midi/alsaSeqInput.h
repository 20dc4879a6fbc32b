// The ALSA sequencer input: a sequencer client "Quarvelle" with one
// writable port, "midi_in", that keyboards and controllers are connected
// to (aconnect, or a desktop patchbay). A reader thread of its own waits
// for events and writes their bytes into the ring.
#pragma once

#include <atomic>
#include <thread>

class midiRing;
typedef struct _snd_seq snd_seq_t;

class alsaSeqInput {
 public:
  // Events go into ring, which must outlive the open input.
  explicit alsaSeqInput(midiRing* ring) : ring_(ring) {}
  ~alsaSeqInput() { close(); }
  alsaSeqInput(const alsaSeqInput&) = delete;
  alsaSeqInput& operator=(const alsaSeqInput&) = delete;

  // Opens the sequencer and starts the reader; false, quietly, when the
  // machine has no sequencer (no /dev/snd/seq) or it cannot be opened.
  bool open();
  // Stops the reader and closes the client.
  void close();
  bool isOpen() const { return seq_ != nullptr; }
  // "client:port" as aconnect names it, -1:-1 when closed.
  int client() const { return clientId_; }
  int port() const { return portId_; }

 private:
  void read();

  midiRing* ring_;
  snd_seq_t* seq_ = nullptr;
  int clientId_ = -1, portId_ = -1;
  int wakeFd_ = -1;  // eventfd that tells the reader to stop
  std::thread reader_;
};
