/*
 * Drives a sound device set for the program. Open lists the devices, has the user choose input and
 * output, sets the rate and reads each side's buffer shape, then registers and starts the IO
 * procs. From then on the audio moves only inside those callbacks, while Read and Write do nothing
 * with data. The running flag, set before the devices start, tells the destructor and
 * stoppedReason whether procs are registered. inputDevice and outputDevice are the same number for
 * full duplex, and then only one device is touched.
 */
#include "app/audioStreamer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "app/ioProcs.h"
#include "effects/sampleFormat.h"

audioStreamer_PortAudio::audioStreamer_PortAudio(std::unique_ptr<audioDeviceSet> devices, FILE* consoleIn,
                                                 FILE* consoleOut)
    : devices_(std::move(devices)), in_(consoleIn), out_(consoleOut) {}

// Nothing is registered before Open sets running, so there is nothing to undo.
audioStreamer_PortAudio::~audioStreamer_PortAudio() {
  if (!running) return;
  // A shared device carries one duplex proc, so stopping and removing it twice would act on a proc
  // that is already gone.
  if (inputDevice == outputDevice) {
    devices_->stop(inputDevice);
    devices_->removeIOProc(inputDevice);
  } else {
    devices_->stop(inputDevice);
    devices_->removeIOProc(inputDevice);
    devices_->stop(outputDevice);
    devices_->removeIOProc(outputDevice);
  }
}

// Lists the devices, marking the chosen ones, and asks until the device
// string names an input device. 0 when one is chosen, -1 when the user gave
// an empty line or the input ended.
int audioStreamer_PortAudio::listAndChoose(std::string& deviceString) {
  const std::vector<int> ids = devices_->deviceIds();
  for (;;) {
    // Besides the device numbers, this also fills the global channel selection from the part after
    // ':'. A string such as "default" reads as device 0, which counts as no choice.
    parseDeviceString(deviceString.c_str(), &inputDevice, &outputDevice);
    std::fprintf(out_, "PortAudio device list:\n");
    std::string chosenName;
    for (int id : ids) {
      const std::string name = devices_->deviceName(id);
      if (name.empty()) continue;
      std::fprintf(out_, "  %d: '%s'", id, name.c_str());
      if (id == inputDevice) {
        chosenName = name;
        std::fprintf(out_, " (using as input%s)", id == outputDevice ? "/output" : "");
      } else if (id == outputDevice) {
        std::fprintf(out_, " (using as output)");
      }
      std::fprintf(out_, "\n");
    }
    // The caller's string becomes the input device's name, but only when that number appears in
    // the list.
    if (!chosenName.empty()) deviceString = chosenName;
    if (inputDevice != 0) return 0;
    std::fprintf(out_, "You need to specify a device index to use!\n");
    std::fprintf(out_, "  format is <driverindex>[,<outdriverindex>][:inbuf,inch1,inch2:outbuf,outch1,outch2]\n");
    std::fprintf(out_, "  driverindex and outdriverindex should be used from the device list above.\n");
    std::fprintf(out_, "You can also avoid this by using -in <string> on the command line\n");
    std::fprintf(out_, "Enter driver index string now: ");
    std::fflush(out_);
    char line[512];
    // An empty answer or end of input gives up; otherwise the loop parses the new line and lists
    // again with it marked.
    if (!std::fgets(line, sizeof line, in_) || line[0] == '\n' || line[0] == '\r') return -1;
    line[std::strcspn(line, "\r\n")] = '\0';
    deviceString = line;
  }
}

// Sets the rate of one direction and reads back what the device took, then
// reports the direction's buffers. false when it has none.
bool audioStreamer_PortAudio::readFormat(int device, ioDirection dir, int requestedRate, int& bufferSize) {
  double rate = 0;
  // The rate is set only when the device can report one, and srate then takes whatever the device
  // accepted.
  if (devices_->sampleRate(device, dir, &rate)) {
    devices_->setSampleRate(device, dir, requestedRate);
    if (devices_->sampleRate(device, dir, &rate)) srate = static_cast<int>(rate);
  }
  const char* which = dir == ioDirection::input ? "Input" : "Output";
  const std::vector<bufferShape> buffers = devices_->streamConfig(device, dir);
  if (buffers.empty()) {
    std::fprintf(out_, "Device has no %s buffers! Invalid device?\n", which);
    return false;
  }
  std::fprintf(out_, "  %s Channel %d: %d buffers\n", which, 0, static_cast<int>(buffers.size()));
  for (size_t i = 0; i < buffers.size(); i++)
    if (buffers[i].channels != 0)
      std::fprintf(out_, "    buffer %d: %d channels\n", static_cast<int>(i), static_cast<int>(buffers[i].channels));
  // One hardware cycle as interleaved stereo float.
  if (buffers[0].channels != 0) {
    // One channel's bytes per cycle times two channels. For example, 4096 bytes over 4 channels is
    // 1024 bytes, so 2048 bytes, or 256 stereo float frames.
    bufferSize = static_cast<int>(nch * (buffers[0].byteSize / buffers[0].channels));
    const int largest = static_cast<int>(nch * (buffers[0].maxByteSize / buffers[0].channels));
    // Output is read first and input second, so bufferSize ends as the input's block, while
    // largestBytes_ keeps the biggest of both sides.
    largestBytes_ = std::max({largestBytes_, bufferSize, largest});
  }
  return true;
}

int audioStreamer_PortAudio::Open(std::string& deviceString, int requestedRate, int, int, int& bufferCount,
                                  int& bufferSize) {
  srate = requestedRate;
  nch = 2;
  bps = kSampleFloat;
  bufferCount = 1;
  if (devices_->deviceIds().empty()) {
    std::fprintf(out_, "No PortAudio devices found!\n");
    return -1;
  }
  if (listAndChoose(deviceString) < 0) return -1;
  if (!readFormat(outputDevice, ioDirection::output, requestedRate, bufferSize)) return -1;
  if (!readFormat(inputDevice, ioDirection::input, requestedRate, bufferSize)) return -1;

  openedBytes_ = bufferSize;
  // Sized for the largest block either side may bring, so the callbacks can start without
  // allocating.
  prepareIOBuffers(std::max(bufferSize, largestBytes_));
  if (inputDevice == outputDevice) {
    if (!devices_->addIOProc(inputDevice, duplexIOProc, this, true, true)) return -1;
    running = 1;
    if (!devices_->start(inputDevice)) return -1;
    return 0;
  }
  if (!devices_->addIOProc(inputDevice, inputIOProc, this, true, false)) return -1;
  // The input proc is removed again here, because running is still 0 and the destructor would skip
  // it.
  if (!devices_->addIOProc(outputDevice, outputIOProc, this, false, true)) {
    devices_->removeIOProc(inputDevice);
    return -1;
  }
  // Set before start, so a failed start still leaves the destructor to stop and remove both procs.
  running = 1;
  if (!devices_->start(inputDevice) || !devices_->start(outputDevice)) return -1;
  return 0;
}

int audioStreamer_PortAudio::Read(void*, int) {
  // Only waits, so that a caller's loop does not spin.
  timespec ts{0, 10000000};
  nanosleep(&ts, nullptr);
  return 0;
}

int audioStreamer_PortAudio::Write(void*, int) { return 0; }

int audioStreamer_PortAudio::cycleBytes() {
  const uint32_t frames = running ? devices_->currentCycleFrames(inputDevice) : 0;
  // For example, 256 frames give 256 × 2 × 4 = 2048 bytes. Before running, or when the device
  // reports 0 frames, the size from Open is used.
  return frames > 0 ? static_cast<int>(frames) * nch * 4 : openedBytes_;
}

std::string audioStreamer_PortAudio::stoppedReason() {
  if (!running) return {};
  std::string why = devices_->stoppedReason(inputDevice);
  // The input's reason comes first; the output is asked only when it is a different device.
  return why.empty() && outputDevice != inputDevice ? devices_->stoppedReason(outputDevice) : why;
}
