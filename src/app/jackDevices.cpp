#include "app/jackDevices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "effects/effectHost.h"

namespace {

// libjack reports every server it fails to reach on standard error; the
// device list stays readable without a server.
void jackSilent(const char*) {}

// Counters the interface reads on another thread; the fields stay plain.
void bump(unsigned int& counter) { std::atomic_ref<unsigned int>(counter).fetch_add(1, std::memory_order_relaxed); }

constexpr int kCountsOverruns = 1, kCountsUnderruns = 2;

}  // namespace

jackDevices::jackDevices() {
  jack_set_error_function(jackSilent);
  jack_set_info_function(jackSilent);
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  serverName_ = server && *server ? server : "default";
  jack_status_t status;
  client_ = jack_client_open("quarvelle", JackNoStartServer, &status);
  if (!client_) return;
  // Every callback is set while the client is inactive, as JACK requires.
  jack_set_process_callback(client_, process, this);
  jack_set_buffer_size_callback(client_, bufferSizeChanged, this);
  jack_set_xrun_callback(client_, xrun, this);
  jack_set_latency_callback(client_, latency, this);
  jack_on_info_shutdown(client_, serverGone, this);
  period_.store(jack_get_buffer_size(client_));
}

jackDevices::~jackDevices() {
  if (!client_) return;
  stop(kJackDeviceId);
  removeIOProc(kJackDeviceId);
  // Also after the server went away: it frees the client's own threads.
  jack_client_close(client_);
}

bool jackDevices::usable(int id) const { return id == kJackDeviceId && client_; }

std::vector<int> jackDevices::deviceIds() { return client_ ? std::vector<int>{kJackDeviceId} : std::vector<int>{}; }

std::string jackDevices::deviceName(int id) { return usable(id) ? "JACK: " + serverName_ : ""; }

bool jackDevices::sampleRate(int id, ioDirection, double* rate) {
  if (!usable(id)) return false;
  *rate = jack_get_sample_rate(client_);
  return true;
}

// The server's rate is the only one its clients run at.
void jackDevices::setSampleRate(int, ioDirection, double) {}

// The ports a direction has, or will have when registered: one for each
// physical port of the server, within kMinPorts to kMaxPorts.
uint32_t jackDevices::portCount(ioDirection dir) const {
  const std::vector<jack_port_t*>& ports = dir == ioDirection::input ? inPorts_ : outPorts_;
  if (!ports.empty()) return static_cast<uint32_t>(ports.size());
  const unsigned long flags = JackPortIsPhysical | (dir == ioDirection::input ? JackPortIsOutput : JackPortIsInput);
  uint32_t n = 0;
  if (const char** names = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {
    while (names[n]) n++;
    jack_free(names);
  }
  return std::clamp(n, kMinPorts, kMaxPorts);
}

std::vector<bufferShape> jackDevices::streamConfig(int id, ioDirection dir) {
  if (!usable(id)) return {};
  const uint32_t channels = portCount(dir);
  return {bufferShape{channels, period_.load() * channels * 4, kMaxFrames * channels * 4}};
}

bool jackDevices::registerPorts(std::vector<jack_port_t*>* ports, const char* prefix, uint32_t count,
                                unsigned long flags) {
  for (uint32_t i = 0; i < count; i++) {
    const std::string name = prefix + std::to_string(i);
    jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
    if (!port) {
      std::printf("JACK: cannot register port %s\n", name.c_str());
      unregisterPorts(ports);
      return false;
    }
    ports->push_back(port);
  }
  return true;
}

void jackDevices::unregisterPorts(std::vector<jack_port_t*>* ports) {
  // A server that went away took the ports with it.
  if (!gone_.load())
    for (jack_port_t* port : *ports) jack_port_unregister(client_, port);
  ports->clear();
}

bool jackDevices::addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) {
  if (!usable(id) || proc_ || active_ || !proc || (!wantIn && !wantOut) || gone_.load()) return false;
  // Registered outside portsLock_: the server may call back while it works.
  std::vector<jack_port_t*> in, out;
  if ((wantIn && !registerPorts(&in, "in_", portCount(ioDirection::input), JackPortIsInput)) ||
      (wantOut && !registerPorts(&out, "out_", portCount(ioDirection::output), JackPortIsOutput))) {
    unregisterPorts(&in);
    return false;
  }
  inFrames_.assign(static_cast<size_t>(kMaxFrames) * in.size(), 0.0f);
  outFrames_.assign(static_cast<size_t>(kMaxFrames) * out.size(), 0.0f);
  std::lock_guard<std::mutex> guard(portsLock_);
  inPorts_ = std::move(in);
  outPorts_ = std::move(out);
  proc_ = proc;
  procClient_ = client;
  return true;
}

bool jackDevices::start(int id) {
  if (!usable(id) || !proc_ || active_ || gone_.load()) return false;
  xrunDirections_.store((inPorts_.empty() ? 0 : kCountsOverruns) | (outPorts_.empty() ? 0 : kCountsUnderruns));
  if (jack_activate(client_) != 0) {
    xrunDirections_.store(0);
    std::printf("JACK: cannot activate the client\n");
    return false;
  }
  active_ = true;
  connectToPhysicalPorts();
  return true;
}

// in_N and out_N meet the server's Nth physical capture and playback port;
// a connection the server refuses leaves that port for the user to patch.
void jackDevices::connectToPhysicalPorts() {
  auto connect = [this](const std::vector<jack_port_t*>& mine, unsigned long flags, bool mineIsInput) {
    const char** names = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
    if (!names) return;
    for (size_t i = 0; i < mine.size() && names[i]; i++) {
      const char* own = jack_port_name(mine[i]);
      if (mineIsInput)
        jack_connect(client_, names[i], own);
      else
        jack_connect(client_, own, names[i]);
    }
    jack_free(names);
  };
  connect(inPorts_, JackPortIsOutput, true);
  connect(outPorts_, JackPortIsInput, false);
}

void jackDevices::stop(int id) {
  if (!usable(id) || !active_) return;
  xrunDirections_.store(0);
  // Once deactivated, no process cycle runs; a server that is gone has
  // nothing left to stop.
  if (!gone_.load()) jack_deactivate(client_);
  active_ = false;
}

void jackDevices::removeIOProc(int id) {
  if (!usable(id) || active_) return;
  std::vector<jack_port_t*> in, out;
  {
    std::lock_guard<std::mutex> guard(portsLock_);
    in.swap(inPorts_);
    out.swap(outPorts_);
    proc_ = nullptr;
    procClient_ = nullptr;
  }
  unregisterPorts(&in);
  unregisterPorts(&out);
}

uint32_t jackDevices::currentCycleFrames(int id) { return usable(id) ? period_.load() : 0; }

std::string jackDevices::stoppedReason(int id) {
  if (!usable(id) || !gone_.load(std::memory_order_acquire)) return {};
  return std::string("Audio stopped: ") + (goneReason_[0] ? goneReason_ : "the JACK server went away");
}

void jackDevices::silenceOutputs(jack_nframes_t frames) {
  for (jack_port_t* port : outPorts_) {
    auto* dst = static_cast<float*>(jack_port_get_buffer(port, frames));
    std::fill(dst, dst + frames, 0.0f);
  }
}

// The server's process cycle: the ports' frames are interleaved into one
// buffer per direction, handed to the IO proc, and the output spread back
// over the ports, all within the cycle.
int jackDevices::process(jack_nframes_t frames, void* arg) {
  auto* self = static_cast<jackDevices*>(arg);
  if (frames > kMaxFrames || !self->proc_) {
    self->silenceOutputs(frames);
    return 0;
  }
  const uint32_t nIn = static_cast<uint32_t>(self->inPorts_.size());
  const uint32_t nOut = static_cast<uint32_t>(self->outPorts_.size());
  float* inFrames = self->inFrames_.data();
  float* outFrames = self->outFrames_.data();
  for (uint32_t c = 0; c < nIn; c++) {
    const auto* src = static_cast<const float*>(jack_port_get_buffer(self->inPorts_[c], frames));
    for (jack_nframes_t f = 0; f < frames; f++) inFrames[static_cast<size_t>(f) * nIn + c] = src[f];
  }
  std::fill(outFrames, outFrames + static_cast<size_t>(frames) * nOut, 0.0f);
  audioBuffer in{nIn, frames * nIn * 4, inFrames}, out{nOut, frames * nOut * 4, outFrames};
  audioBufferList inList{1, &in}, outList{1, &out};
  self->proc_(nIn ? &inList : nullptr, nOut ? &outList : nullptr, self->procClient_);
  for (uint32_t c = 0; c < nOut; c++) {
    auto* dst = static_cast<float*>(jack_port_get_buffer(self->outPorts_[c], frames));
    for (jack_nframes_t f = 0; f < frames; f++) dst[f] = outFrames[static_cast<size_t>(f) * nOut + c];
  }
  return 0;
}

// Called with the process cycles halted, before the first cycle of the new
// size; the buffers already hold kMaxFrames.
int jackDevices::bufferSizeChanged(jack_nframes_t frames, void* arg) {
  static_cast<jackDevices*>(arg)->period_.store(frames);
  return 0;
}

// A missed cycle of the server loses a period of input and leaves a period
// of output unplayed.
int jackDevices::xrun(void* arg) {
  const int directions = static_cast<jackDevices*>(arg)->xrunDirections_.load();
  effectHost* host = theHost;
  if (!host || !directions) return 0;
  if (directions & kCountsOverruns) bump(host->overrunCount);
  if (directions & kCountsUnderruns) bump(host->underrunCount);
  return 0;
}

// Runs on a thread of libjack in the manner of a signal handler: it only
// records the reason for the main thread to show.
void jackDevices::serverGone(jack_status_t, const char* reason, void* arg) {
  auto* self = static_cast<jackDevices*>(arg);
  size_t n = 0;
  for (; reason && reason[n] && n + 1 < sizeof self->goneReason_; n++) self->goneReason_[n] = reason[n];
  self->goneReason_[n] = '\0';
  self->gone_.store(true, std::memory_order_release);
}

// Whatever reaches an input port leaves the output ports in the same cycle:
// the latency of the outputs is that of the inputs, and the other way round
// for playback, with nothing added.
void jackDevices::latency(jack_latency_callback_mode_t mode, void* arg) {
  auto* self = static_cast<jackDevices*>(arg);
  std::lock_guard<std::mutex> guard(self->portsLock_);
  const bool capture = mode == JackCaptureLatency;
  const std::vector<jack_port_t*>& from = capture ? self->inPorts_ : self->outPorts_;
  const std::vector<jack_port_t*>& to = capture ? self->outPorts_ : self->inPorts_;
  jack_latency_range_t range{0, 0};
  for (size_t i = 0; i < from.size(); i++) {
    jack_latency_range_t r;
    jack_port_get_latency_range(from[i], mode, &r);
    range.min = i == 0 ? r.min : std::min(range.min, r.min);
    range.max = std::max(range.max, r.max);
  }
  for (jack_port_t* port : to) jack_port_set_latency_range(port, mode, &range);
}
