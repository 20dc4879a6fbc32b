// The few sound-device operations the streamer stands on: a list of devices
// with ids and names, the stream sample rate, the stream configuration, and a
// per-cycle callback that is registered, started, stopped and removed. Both
// the PortAudio devices and the virtual null/file devices sit behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One buffer of a cycle: interleaved 32-bit floats.
struct audioBuffer {
  uint32_t channels = 0;
  uint32_t byteSize = 0;
  float* data = nullptr;
};

struct audioBufferList {
  uint32_t count = 0;
  audioBuffer* buffers = nullptr;
};

enum class ioDirection { input, output };

// Called once per device cycle on the device's thread. A direction the proc
// was not registered for, or one the device lacks, comes as nullptr. Output
// buffers arrive zeroed, so channels the proc leaves alone play silence.
using audioIOProc = void (*)(const audioBufferList* in, audioBufferList* out, void* client);

// Channel count and byte size of one buffer of the stream configuration.
struct bufferShape {
  uint32_t channels = 0;
  uint32_t byteSize = 0;
  // The largest the buffer can grow to while running (a JACK server's
  // buffer size can change under a client); 0: it keeps byteSize.
  uint32_t maxByteSize = 0;
};

class audioDeviceSet {
 public:
  virtual ~audioDeviceSet() = default;
  virtual std::vector<int> deviceIds() = 0;
  virtual std::string deviceName(int id) = 0;  // empty: not listed
  // false when the device has no stream in that direction.
  virtual bool sampleRate(int id, ioDirection dir, double* rate) = 0;
  // The device takes the rate when it can, else keeps the one it runs at.
  virtual void setSampleRate(int id, ioDirection dir, double rate) = 0;
  // Empty when the device has no buffers in that direction.
  virtual std::vector<bufferShape> streamConfig(int id, ioDirection dir) = 0;
  // One proc per device; wantIn/wantOut choose the directions it is handed.
  virtual bool addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) = 0;
  virtual bool start(int id) = 0;
  virtual void stop(int id) = 0;
  virtual void removeIOProc(int id) = 0;
  // Frames of the current cycle of a device whose cycle can change while
  // it runs; 0 for a device whose cycle stays as streamConfig gave it.
  virtual uint32_t currentCycleFrames(int) { return 0; }
  // Why a started device stopped on its own (its server went away); empty
  // while it runs.
  virtual std::string stoppedReason(int) { return {}; }
};

// Ids of the virtual devices, always listed after the hardware ones.
constexpr int kNullDeviceId = 1000;
constexpr int kFileDeviceId = 1001;
// The JACK server, listed when one runs as Quarvelle starts.
constexpr int kJackDeviceId = 1002;

struct deviceOptions {
  int framesPerCycle = 0;   // 0: the device's own low-latency choice
  std::string inFile;       // WAV looped by the file device's input
  std::string outFile;      // WAV written by its output; empty: discarded
};

// The hardware devices PortAudio offers (ALSA, PulseAudio, ...) followed by
// the virtual ones and the JACK server.
std::unique_ptr<audioDeviceSet> openSystemDevices(const deviceOptions& options);
// Only the virtual devices: what tests and machines without sound use.
std::unique_ptr<audioDeviceSet> openVirtualDevices(const deviceOptions& options);
