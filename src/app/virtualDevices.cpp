/*
 * Implements the two hardware-free devices as an audioDeviceSet. A client registers an IO proc
 * with addIOProc, and start spawns a thread that loops in run until stop clears the running flag
 * and joins it. After that, removeIOProc can drop the proc. The file device loads its input WAV
 * when the proc is added and opens its output file on start. In run it loops that input into each
 * cycle and appends each output cycle to the file.
 */
#include "app/virtualDevices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

struct virtualDevices::device {
  int id = 0;
  const char* name = "";
  double rate = 48000;
  audioIOProc proc = nullptr;
  void* client = nullptr;
  bool wantIn = false, wantOut = false;
  wavData input;         // file device: the looped input
  size_t inputPos = 0;   // next frame of it
  wavWriter output;
  // The device thread reads this each cycle and stop clears it. It is set before the thread
  // starts, so the loop's first test passes.
  std::atomic<bool> running{false};
  std::thread thread;
};

virtualDevices::virtualDevices(const deviceOptions& options)
    : null_(std::make_unique<device>()), file_(std::make_unique<device>()), options_(options) {
  null_->id = kNullDeviceId;
  null_->name = "null";
  file_->id = kFileDeviceId;
  file_->name = "file";
  // A zero or negative cycle length falls back to kDefaultFrames, so run never sizes its buffers
  // from a non-positive count.
  if (options_.framesPerCycle <= 0) options_.framesPerCycle = kDefaultFrames;
}

// Both threads are joined here, before the device objects they use are freed.
virtualDevices::~virtualDevices() {
  stop(kNullDeviceId);
  stop(kFileDeviceId);
}

virtualDevices::device* virtualDevices::find(int id) {
  if (id == kNullDeviceId) return null_.get();
  if (id == kFileDeviceId) return file_.get();
  return nullptr;
}

std::vector<int> virtualDevices::deviceIds() { return {kNullDeviceId, kFileDeviceId}; }

std::string virtualDevices::deviceName(int id) {
  device* d = find(id);
  return d ? d->name : "";
}

bool virtualDevices::sampleRate(int id, ioDirection, double* rate) {
  device* d = find(id);
  if (!d) return false;
  *rate = d->rate;
  return true;
}

// Any rate a sound card could plausibly run at is taken as asked.
void virtualDevices::setSampleRate(int id, ioDirection, double rate) {
  device* d = find(id);
  // The rate is ignored while the device runs, because the thread has already fixed its period
  // from it.
  if (d && !d->running && rate >= 1000 && rate <= 768000) d->rate = rate;
}

std::vector<bufferShape> virtualDevices::streamConfig(int id, ioDirection) {
  if (!find(id)) return {};
  // Two channels of 32-bit float, so the byte size is the frame count times 8.
  return {bufferShape{2, static_cast<uint32_t>(options_.framesPerCycle) * 8}};
}

bool virtualDevices::addIOProc(int id, audioIOProc proc, void* client, bool wantIn, bool wantOut) {
  device* d = find(id);
  // Each device takes one proc; a second add fails until removeIOProc has run.
  if (!d || d->proc || !proc) return false;
  if (d == file_.get() && wantIn) {
    std::string error;
    d->input = wavData();
    d->inputPos = 0;
    if (!readWavFile(options_.inFile, &d->input, &error)) {
      std::printf("File device: %s\n", error.c_str());
      return false;
    }
  }
  d->proc = proc;
  d->client = client;
  d->wantIn = wantIn;
  d->wantOut = wantOut;
  return true;
}

bool virtualDevices::start(int id) {
  device* d = find(id);
  if (!d || !d->proc || d->running) return false;
  if (d == file_.get() && d->wantOut && !options_.outFile.empty() &&
      !d->output.open(options_.outFile, static_cast<int>(d->rate))) {
    std::printf("File device: cannot create %s\n", options_.outFile.c_str());
    return false;
  }
  d->running = true;
  d->thread = std::thread([this, d] { run(d); });
  return true;
}

void virtualDevices::stop(int id) {
  device* d = find(id);
  if (!d || !d->running) return;
  d->running = false;
  if (d->thread.joinable()) d->thread.join();
  // The file is closed only after the join, so the last cycle is written before the header is
  // finalised.
  d->output.close();
}

void virtualDevices::removeIOProc(int id) {
  device* d = find(id);
  if (!d || d->running) return;
  d->proc = nullptr;
  d->client = nullptr;
}

// Loops the file's frames into one cycle; an empty file plays silence.
static void fillFromLoop(const wavData& src, size_t* pos, float* dst, uint32_t frames) {
  const size_t total = src.frames.size() / 2;
  if (total == 0) {
    std::fill(dst, dst + frames * 2, 0.0f);
    return;
  }
  for (uint32_t f = 0; f < frames; f++) {
    // Example: a three-frame file and a five-frame cycle read frames 0, 1, 2, 0, 1, and the
    // position carries over into the next cycle.
    if (*pos >= total) *pos = 0;
    dst[2 * f] = src.frames[2 * *pos];
    dst[2 * f + 1] = src.frames[2 * *pos + 1];
    ++*pos;
  }
}

void virtualDevices::run(device* d) {
  using clock = std::chrono::steady_clock;
  const uint32_t frames = static_cast<uint32_t>(options_.framesPerCycle);
  std::vector<float> in(frames * 2), out(frames * 2);
  audioBuffer inBuf{2, frames * 8, in.data()}, outBuf{2, frames * 8, out.data()};
  audioBufferList inList{1, &inBuf}, outList{1, &outBuf};
  // One cycle's length in real time; 256 frames at 48000 Hz is about 5.3 ms.
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(frames / d->rate));
  auto next = clock::now();
  while (d->running) {
    if (d->wantIn && d == file_.get()) fillFromLoop(d->input, &d->inputPos, in.data(), frames);
    // The output is cleared each cycle, so a proc that leaves it untouched produces silence.
    std::fill(out.begin(), out.end(), 0.0f);
    d->proc(d->wantIn ? &inList : nullptr, d->wantOut ? &outList : nullptr, d->client);
    if (d->output.isOpen()) d->output.write(out.data(), frames);
    // The deadline advances by a fixed period rather than from now, so the time the proc takes
    // does not slow the stream.
    next += period;
    const auto now = clock::now();
    // A sound card that fell far behind (a stopped process, a loaded
    // machine) resumes from now rather than rushing to catch up.
    if (now - next > std::chrono::milliseconds(500)) next = now;
    std::this_thread::sleep_until(next);
  }
}

std::unique_ptr<audioDeviceSet> openVirtualDevices(const deviceOptions& options) {
  return std::make_unique<virtualDevices>(options);
}
