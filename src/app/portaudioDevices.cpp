/*
 * Presents PortAudio's devices as an audioDeviceSet numbered from 1, with one float32 stream per
 * device. The stream's callback wraps the interleaved buffers into audioBufferLists for the
 * registered IO proc. Each device's rate, stream and proc sit in a record made on first use by
 * state. Calls go addIOProc (opens), start, stop, removeIOProc (closes). openSystemDevices joins
 * these devices with the virtual ones and the JACK client into one set.
 */
#include "app/portaudioDevices.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/jackDevices.h"
#include "app/virtualDevices.h"
#include "effects/effectHost.h"

// The per-device record kept in streams_ by id. Its address is the callback's userData, and the
// unique_ptr in the map keeps that address fixed while the map grows.
struct portaudioDevices::stream {
  double rate = 0;
  PaStream* pa = nullptr;
  audioIOProc proc = nullptr;
  void* client = nullptr;
  int inChannels = 0, outChannels = 0;  // of the open stream
};

namespace {

// ALSA and JACK report every device they probe and every server they fail
// to reach on standard error; the program's own console stays readable.
void alsaSilent(const char*, int, const char*, int, const char*, ...) {}
void jackSilent(const char*) {}

// Some messages bypass those hooks (PortAudio's own, libraries it loads);
// standard error is pointed at /dev/null while the libraries enumerate.
class quietStderr {
 public:
  // Flushes first, so text already buffered goes to the real standard error and not to /dev/null.
  quietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~quietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  quietStderr(const quietStderr&) = delete;
  quietStderr& operator=(const quietStderr&) = delete;

 private:
  int saved_ = -1;
};

// JACK is reached through a device of its own (jackDevices). PortAudio's
// JACK host API would open a second client, active for as long as PortAudio
// is initialised, so PortAudio looks for a server under a name none has.
class jackHiddenFromPortAudio {
 public:
  // Both variables are saved before they are overridden, so the destructor puts back their exact
  // prior state, including their absence.
  jackHiddenFromPortAudio() {
    save("JACK_DEFAULT_SERVER", &server_);
    save("JACK_NO_START_SERVER", &noStart_);
    setenv("JACK_DEFAULT_SERVER", "quarvelle-portaudio-without-jack", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
  }
  ~jackHiddenFromPortAudio() {
    restore("JACK_DEFAULT_SERVER", server_);
    restore("JACK_NO_START_SERVER", noStart_);
  }
  jackHiddenFromPortAudio(const jackHiddenFromPortAudio&) = delete;
  jackHiddenFromPortAudio& operator=(const jackHiddenFromPortAudio&) = delete;

 private:
  struct saved {
    bool set = false;
    std::string value;
  };
  static void save(const char* name, saved* s) {
    const char* v = std::getenv(name);
    s->set = v != nullptr;
    s->value = v ? v : "";
  }
  static void restore(const char* name, const saved& s) {
    if (s.set)
      setenv(name, s.value.c_str(), 1);
    else
      unsetenv(name);
  }
  saved server_, noStart_;
};

// Runs on PortAudio's audio thread each cycle. Byte sizes are frames × channels × 4, so 256 frames
// of stereo give 2048 bytes. A direction the stream lacks has a null pointer, and the proc then
// gets a null list for it.
int paCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags flags, void* userData) {
  auto* s = static_cast<portaudioDevices::stream*>(userData);
  // theHost may be null here; countStreamFlags then does nothing.
  if (flags) countStreamFlags(theHost, flags);
  audioBuffer in{static_cast<uint32_t>(s->inChannels), static_cast<uint32_t>(frames * s->inChannels * 4),
                 const_cast<float*>(static_cast<const float*>(input))};
  audioBuffer out{static_cast<uint32_t>(s->outChannels), static_cast<uint32_t>(frames * s->outChannels * 4),
                  static_cast<float*>(output)};
  audioBufferList inList{1, &in}, outList{1, &out};
  // Channels the proc leaves alone must play silence, not stale memory.
  if (output) std::memset(output, 0, out.byteSize);
  s->proc(input ? &inList : nullptr, output ? &outList : nullptr, s->client);
  return paContinue;
}

// Takes PortAudio's zero-based index, not the one-based id, and asks for the device's low default
// latency in that direction.
PaStreamParameters streamParameters(int index, int channels, bool input) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
  PaStreamParameters p{};
  p.device = index;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  return p;
}

}  // namespace

// The counters stay plain fields of the host; the audio threads count them
// atomically while the interface reads them.
void countStreamFlags(effectHost* host, unsigned long flags) {
  if (!host) return;
  if (flags & paInputOverflow) std::atomic_ref<unsigned int>(host->overrunCount).fetch_add(1, std::memory_order_relaxed);
  if (flags & paOutputUnderflow)
    std::atomic_ref<unsigned int>(host->underrunCount).fetch_add(1, std::memory_order_relaxed);
}

portaudioDevices::portaudioDevices(const deviceOptions& options) : options_(options) {
  snd_lib_error_set_handler(alsaSilent);
  jack_set_error_function(jackSilent);
  jack_set_info_function(jackSilent);
  // Both guards are locals, so the environment and standard error come back as soon as
  // Pa_Initialize returns; quiet is destroyed before noJack.
  jackHiddenFromPortAudio noJack;
  quietStderr quiet;
  // When initialisation fails, the set lists no devices and every id lookup gives null.
  initialised_ = Pa_Initialize() == paNoError;
}

portaudioDevices::~portaudioDevices() {
  // Streams still open are aborted, dropping pending audio, and closed before PortAudio is
  // terminated.
  for (auto& [id, s] : streams_) {
    if (s->pa) {
      Pa_AbortStream(s->pa);
      Pa_CloseStream(s->pa);
    }
  }
  if (initialised_) {
    quietStderr quiet;
    Pa_Terminate();
  }
}

std::vector<int> portaudioDevices::deviceIds() {
  std::vector<int> ids;
  if (!initialised_) return ids;
  const int n = Pa_GetDeviceCount();
  for (int i = 0; i < n; i++) ids.push_back(i + 1);
  return ids;
}

// Null for an id PortAudio does not know.
static const PaDeviceInfo* deviceInfo(bool initialised, int id) {
  // Id 1 maps to PortAudio index 0 and id N to N−1; anything outside 1 to the device count gives
  // null.
  if (!initialised || id < 1 || id > Pa_GetDeviceCount()) return nullptr;
  return Pa_GetDeviceInfo(id - 1);
}

std::string portaudioDevices::deviceName(int id) {
  const PaDeviceInfo* info = deviceInfo(initialised_, id);
  if (!info || !info->name) return "";
  const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
  return api && api->name ? std::string(api->name) + ": " + info->name : std::string(info->name);
}

portaudioDevices::stream* portaudioDevices::state(int id) {
  const PaDeviceInfo* info = deviceInfo(initialised_, id);
  if (!info) return nullptr;
  // operator[] adds an empty slot for a new id; it is filled once here, so later calls return the
  // same record.
  std::unique_ptr<stream>& s = streams_[id];
  if (!s) {
    s = std::make_unique<stream>();
    s->rate = info->defaultSampleRate;
  }
  return s.get();
}

int portaudioDevices::channels(int id, ioDirection dir) {
  const PaDeviceInfo* info = deviceInfo(initialised_, id);
  if (!info) return 0;
  return dir == ioDirection::input ? info->maxInputChannels : info->maxOutputChannels;
}

bool portaudioDevices::sampleRate(int id, ioDirection dir, double* rate) {
  stream* s = state(id);
  // A direction with no channels reports no rate, so an output-only device has no input rate.
  if (!s || channels(id, dir) <= 0) return false;
  *rate = s->rate;
  return true;
}

// A rate the device refuses (JACK runs at the server's rate only) leaves it
// at the rate it already runs at.
void portaudioDevices::setSampleRate(int id, ioDirection dir, double rate) {
  stream* s = state(id);
  const int ch = channels(id, dir);
  // Refused once a stream is open, and for zero, negative or NaN rates; the form !(rate > 0) also
  // rejects NaN.
  if (!s || ch <= 0 || s->pa || !(rate > 0)) return;
  // The check uses all the device's channels in that direction, the same count addIOProc opens
  // with.
  PaStreamParameters p = streamParameters(id - 1, ch, dir == ioDirection::input);
  const PaError ok = dir == ioDirection::input ? Pa_IsFormatSupported(&p, nullptr, rate)
                                               : Pa_IsFormatSupported(nullptr, &p, rate);
  if (ok == paFormatIsSupported) s->rate = rate;
}

// The asked cycle size, or the device's own low-latency one.
unsigned long portaudioDevices::framesPerCycle(int id) {
  if (options_.framesPerCycle > 0) return static_cast<unsigned long>(options_.framesPerCycle);
  const PaDeviceInfo* info = deviceInfo(initialised_, id);
  stream* s = state(id);
  if (!info || !s) return 256;
  const double latency = info->maxOutputChannels > 0 ? info->defaultLowOutputLatency : info->defaultLowInputLatency;
  // Derived from the default low latency: 0.0058 s at 48000 Hz gives lround(278.4) = 278 frames,
  // then held within 64 to 4096.
  long frames = std::lround(latency * s->rate);
  if (frames < 64) frames = 64;
  if (frames > 4096) frames = 4096;
  return static_cast<unsigned long>(frames);
}

std::vector<bufferShape> portaudioDevices::streamConfig(int id, ioDirection dir) {
  const int ch = channels(id, dir);
  if (ch <= 0) return {};
  return {bufferShape{static_cast<uint32_t>(ch), static_cast<uint32_t>(framesPerCycle(id) * ch * 4)}};
}

bool portaudioDevices::addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) {
  stream* s = state(id);
  // One stream per device: a second addIOProc before removeIOProc fails.
  if (!s || s->pa || !proc) return false;
  const int inCh = wantIn ? channels(id, ioDirection::input) : 0;
  const int outCh = wantOut ? channels(id, ioDirection::output) : 0;
  if (inCh <= 0 && outCh <= 0) return false;
  PaStreamParameters in = streamParameters(id - 1, inCh, true);
  PaStreamParameters out = streamParameters(id - 1, outCh, false);
  // Stored before opening, because the callback reads them through s once the stream runs.
  s->proc = proc;
  s->client = client;
  s->inChannels = inCh;
  s->outChannels = outCh;
  const PaError err = Pa_OpenStream(&s->pa, inCh > 0 ? &in : nullptr, outCh > 0 ? &out : nullptr, s->rate,
                                    framesPerCycle(id), paClipOff, paCallback, s);
  if (err != paNoError) {
    std::printf("PortAudio: %s\n", Pa_GetErrorText(err));
    s->pa = nullptr;
    return false;
  }
  return true;
}

bool portaudioDevices::start(int id) {
  stream* s = state(id);
  if (!s || !s->pa) return false;
  const PaError err = Pa_StartStream(s->pa);
  if (err != paNoError) std::printf("PortAudio: %s\n", Pa_GetErrorText(err));
  return err == paNoError;
}

void portaudioDevices::stop(int id) {
  stream* s = state(id);
  // Only an active stream is stopped; Pa_StopStream lets queued buffers play out, unlike the abort
  // in the destructor.
  if (s && s->pa && Pa_IsStreamActive(s->pa) == 1) Pa_StopStream(s->pa);
}

void portaudioDevices::removeIOProc(int id) {
  stream* s = state(id);
  if (!s || !s->pa) return;
  Pa_CloseStream(s->pa);
  s->pa = nullptr;
  s->proc = nullptr;
}

std::vector<int> combinedDevices::deviceIds() {
  // Ids are listed hardware first, then virtual, then JACK; a null JACK set adds none.
  std::vector<int> ids = hardware_->deviceIds();
  for (int id : virtuals_->deviceIds()) ids.push_back(id);
  if (jack_)
    for (int id : jack_->deviceIds()) ids.push_back(id);
  return ids;
}

std::unique_ptr<audioDeviceSet> openSystemDevices(const deviceOptions& options) {
  // PortAudio first: it changes the environment for a moment while it starts.
  auto hardware = std::make_unique<portaudioDevices>(options);
  // Made after the PortAudio set, whose environment guard has already restored
  // JACK_DEFAULT_SERVER, so this client sees the user's server name.
  auto jack = std::make_unique<jackDevices>();
  return std::make_unique<combinedDevices>(std::move(hardware), std::make_unique<virtualDevices>(options),
                                           std::move(jack));
}
