#include "midi/alsaSeqInput.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "midi/midiRing.h"
#include "midi/seqEventBytes.h"

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kClientName = "Quarvelle";
constexpr const char* kPortName = "midi_in";

}  // namespace

bool alsaSeqInput::open() {
  close();
  // Checked first: without the device, opening the sequencer would only
  // fail after the library has tried to load its configuration.
  if (access(kSequencerDevice, R_OK | W_OK) != 0) return false;
  if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    seq_ = nullptr;
    return false;
  }
  snd_seq_set_client_name(seq_, kClientName);
  portId_ = snd_seq_create_simple_port(seq_, kPortName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (portId_ < 0 || wakeFd_ < 0) {
    close();
    return false;
  }
  clientId_ = snd_seq_client_id(seq_);
  reader_ = std::thread(&alsaSeqInput::read, this);
  return true;
}

void alsaSeqInput::close() {
  if (reader_.joinable()) {
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
      // The counter cannot overflow from one write; nothing else can fail.
    }
    reader_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  if (seq_) snd_seq_close(seq_);
  seq_ = nullptr;
  clientId_ = portId_ = -1;
}

// The reader thread: sleeps in poll until the sequencer has events or
// close() wakes it, then takes every waiting event.
void alsaSeqInput::read() {
  const int n = snd_seq_poll_descriptors_count(seq_, POLLIN);
  std::vector<pollfd> fds(n > 0 ? n + 1 : 1);
  fds[0] = {wakeFd_, POLLIN, 0};
  if (n > 0) snd_seq_poll_descriptors(seq_, fds.data() + 1, n, POLLIN);
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    for (size_t i = 1; i < fds.size(); i++)
      if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) return;  // the sequencer is gone
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int got = snd_seq_event_input(seq_, &event);
      if (got == -ENOSPC) continue;  // the kernel dropped events; read on
      if (got < 0 || !event) break;
      uint8_t bytes[3];
      const int length = seqEventBytes(*event, bytes);
      if (length > 0) ring_->push(bytes, length);
    }
  }
}
