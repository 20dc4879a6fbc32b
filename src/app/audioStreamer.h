// The audio streamer: connects the program to a sound device, lists the
// devices, lets the user choose input and output with their buffers and
// channels, and registers the IO procs that the device calls every cycle.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "app/audioDevice.h"

class audioStreamer {
 public:
  virtual ~audioStreamer() = default;
  // Up to size bytes of audio into buffer: the byte count, 0 for none,
  // negative on failure.
  virtual int Read(void* buffer, int size) = 0;
  // Hands size processed bytes to the device; negative on failure.
  virtual int Write(void* buffer, int size) = 0;
};

class audioStreamer_PortAudio : public audioStreamer {
 public:
  // devices: what to list and open; console: where the list and prompt go
  // and where the answer is read from.
  explicit audioStreamer_PortAudio(std::unique_ptr<audioDeviceSet> devices, FILE* consoleIn = stdin,
                                   FILE* consoleOut = stdout);
  ~audioStreamer_PortAudio() override;
  audioStreamer_PortAudio(const audioStreamer_PortAudio&) = delete;
  audioStreamer_PortAudio& operator=(const audioStreamer_PortAudio&) = delete;

  // 0 with the device running, -1 on failure. channels and bits are not
  // used: the stream is always stereo 32-bit float. deviceString may be
  // replaced by the chosen input device's name.
  int Open(std::string& deviceString, int srate, int channels, int bits, int& bufferCount, int& bufferSize);
  int Read(void* buffer, int size) override;   // waits 10 ms, returns 0
  int Write(void* buffer, int size) override;  // returns 0
  // Bytes of one stereo float block of the input device's current cycle:
  // what Open gave, until a JACK server changes its period.
  int cycleBytes();
  // Why a device stopped on its own (its server went away); empty while the
  // devices run.
  std::string stoppedReason();

  int srate = 48000;
  int nch = 2;
  int bps = 16;
  int inputDevice = 0;
  int outputDevice = 0;
  int running = 0;

 private:
  int listAndChoose(std::string& deviceString);
  bool readFormat(int device, ioDirection dir, int requestedRate, int& bufferSize);
  int openedBytes_ = 0;
  int largestBytes_ = 0;  // the largest block a cycle can bring while running
  std::unique_ptr<audioDeviceSet> devices_;
  FILE* in_;
  FILE* out_;
};
