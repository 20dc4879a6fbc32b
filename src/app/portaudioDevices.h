// The sound devices PortAudio reaches (ALSA, JACK, PulseAudio/PipeWire on
// Linux; CoreAudio on macOS). A device's id is its PortAudio index + 1, so
// that 0 still means "no device, ask".
#pragma once

#include <map>
#include <memory>

#include "app/audioDevice.h"

// Its destructor is declared here and defined elsewhere, so each unique_ptr in streams_ deletes
// stream where that type is complete.
class portaudioDevices : public audioDeviceSet {
 public:
  explicit portaudioDevices(const deviceOptions& options);
  ~portaudioDevices() override;
  std::vector<int> deviceIds() override;
  std::string deviceName(int id) override;
  bool sampleRate(int id, ioDirection dir, double* rate) override;
  void setSampleRate(int id, ioDirection dir, double rate) override;
  std::vector<bufferShape> streamConfig(int id, ioDirection dir) override;
  bool addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) override;
  bool start(int id) override;
  void stop(int id) override;
  void removeIOProc(int id) override;

  struct stream;

 private:
  stream* state(int id);
  int channels(int id, ioDirection dir);
  unsigned long framesPerCycle(int id);
  // Starts false for every new set.
  bool initialised_ = false;
  // A copy of the constructor's options, kept for the object's lifetime.
  deviceOptions options_;
  // One stream per device id, owned by the map, so removing an entry or destroying the set frees
  // that stream.
  std::map<int, std::unique_ptr<stream>> streams_;
};

// The PortAudio devices followed by the virtual ones and the JACK device,
// as one list.
class combinedDevices : public audioDeviceSet {
 public:
  // The JACK set may be null; its id then goes through the same range test as any other id.
  combinedDevices(std::unique_ptr<audioDeviceSet> hardware, std::unique_ptr<audioDeviceSet> virtuals,
                  std::unique_ptr<audioDeviceSet> jack = nullptr)
      : hardware_(std::move(hardware)), virtuals_(std::move(virtuals)), jack_(std::move(jack)) {}
  std::vector<int> deviceIds() override;
  std::string deviceName(int id) override { return pick(id)->deviceName(id); }
  bool sampleRate(int id, ioDirection dir, double* rate) override { return pick(id)->sampleRate(id, dir, rate); }
  void setSampleRate(int id, ioDirection dir, double rate) override { pick(id)->setSampleRate(id, dir, rate); }
  std::vector<bufferShape> streamConfig(int id, ioDirection dir) override { return pick(id)->streamConfig(id, dir); }
  bool addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) override {
    return pick(id)->addIOProc(id, proc, client, wantIn, wantOut);
  }
  bool start(int id) override { return pick(id)->start(id); }
  void stop(int id) override { pick(id)->stop(id); }
  void removeIOProc(int id) override { pick(id)->removeIOProc(id); }
  uint32_t currentCycleFrames(int id) override { return pick(id)->currentCycleFrames(id); }
  std::string stoppedReason(int id) override { return pick(id)->stoppedReason(id); }

 private:
  // The JACK id is checked before the range, so a present JACK set always takes it. Ids from
  // kNullDeviceId upward go to the virtual set, and lower ids go to PortAudio. Each forwarding
  // method passes the id on unchanged, so every set sees its own ids.
  audioDeviceSet* pick(int id) {
    if (id == kJackDeviceId && jack_) return jack_.get();
    return id >= kNullDeviceId ? virtuals_.get() : hardware_.get();
  }
  // Destroyed in reverse: the JACK client closes first.
  std::unique_ptr<audioDeviceSet> hardware_, virtuals_, jack_;
};
