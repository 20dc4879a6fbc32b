// The JACK server as one device (kJackDeviceId): Quarvelle's own client
// "quarvelle" with ports in_N and out_N, connected to the physical ports
// when started. The IO proc runs inside the server's process cycle on the
// server's period, so the client adds no buffering of its own: the round
// trip through it equals a plain copy from input to output. Rate and
// period are the server's; a period change while running is followed.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/audioDevice.h"

class jackDevices : public audioDeviceSet {
 public:
  // Connects to the running server, if any; never starts one.
  jackDevices();
  ~jackDevices() override;
  jackDevices(const jackDevices&) = delete;
  jackDevices& operator=(const jackDevices&) = delete;

  std::vector<int> deviceIds() override;
  std::string deviceName(int id) override;
  bool sampleRate(int id, ioDirection dir, double* rate) override;
  void setSampleRate(int id, ioDirection dir, double rate) override;
  std::vector<bufferShape> streamConfig(int id, ioDirection dir) override;
  bool addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) override;
  bool start(int id) override;
  void stop(int id) override;
  void removeIOProc(int id) override;
  uint32_t currentCycleFrames(int id) override;
  std::string stoppedReason(int id) override;

  // The largest period a JACK server runs at; buffers are sized for it so
  // a period change never makes the process cycle allocate.
  static constexpr uint32_t kMaxFrames = 8192;
  // Ports per direction: one per physical port, at least a stereo pair.
  static constexpr uint32_t kMinPorts = 2, kMaxPorts = 64;

 private:
  static int process(jack_nframes_t frames, void* arg);
  static int bufferSizeChanged(jack_nframes_t frames, void* arg);
  static int xrun(void* arg);
  static void serverGone(jack_status_t code, const char* reason, void* arg);
  static void latency(jack_latency_callback_mode_t mode, void* arg);

  bool usable(int id) const;
  uint32_t portCount(ioDirection dir) const;
  bool registerPorts(std::vector<jack_port_t*>* ports, const char* prefix, uint32_t count, unsigned long flags);
  void unregisterPorts(std::vector<jack_port_t*>* ports);
  void connectToPhysicalPorts();
  void silenceOutputs(jack_nframes_t frames);

  jack_client_t* client_ = nullptr;
  std::string serverName_;
  // Fixed while the client is active: set up by addIOProc, released by
  // removeIOProc, both with the client inactive.
  std::vector<jack_port_t*> inPorts_, outPorts_;
  std::vector<float> inFrames_, outFrames_;  // interleaved, kMaxFrames each
  audioIOProc proc_ = nullptr;
  void* procClient_ = nullptr;
  bool active_ = false;
  // Held by the notification thread's latency pass and by port changes.
  std::mutex portsLock_;
  std::atomic<uint32_t> period_{0};
  std::atomic<int> xrunDirections_{0};  // which counters an xrun bumps
  std::atomic<bool> gone_{false};
  char goneReason_[256] = {};
};
