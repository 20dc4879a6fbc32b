// Devices without hardware: 1000 "null" (silence in, output dropped) and
// 1001 "file" (input loops a WAV file, output optionally written to one).
// Each runs its own thread that calls the IO proc once per cycle, paced in
// real time against the monotonic clock, the way a sound card would.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "app/audioDevice.h"
#include "effects/wavFile.h"

class virtualDevices : public audioDeviceSet {
 public:
  explicit virtualDevices(const deviceOptions& options);
  ~virtualDevices() override;
  std::vector<int> deviceIds() override;
  std::string deviceName(int id) override;
  bool sampleRate(int id, ioDirection dir, double* rate) override;
  void setSampleRate(int id, ioDirection dir, double rate) override;
  std::vector<bufferShape> streamConfig(int id, ioDirection dir) override;
  bool addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) override;
  bool start(int id) override;
  void stop(int id) override;
  void removeIOProc(int id) override;

  static constexpr int kDefaultFrames = 256;

 private:
  struct device;
  device* find(int id);
  void run(device* d);
  std::unique_ptr<device> null_, file_;
  deviceOptions options_;
};
