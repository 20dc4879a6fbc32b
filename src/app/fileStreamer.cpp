#include "app/fileStreamer.h"

#include <cerrno>
#include <cstring>

std::string fileStreamer::openInput(const std::string& path) { return openWavInput(in_, path); }

std::string fileStreamer::openOutput(const std::string& path) {
  return createWavOutput(out_, path, in_.format, in_.frames);
}

int fileStreamer::Read(void* buffer, int size) {
  const int frameBytes = in_.format.blockAlign;
  if (frameBytes <= 0 || size < frameBytes) return 0;
  const long long got =
      readWavFrames(in_, static_cast<unsigned char*>(buffer), size / frameBytes);
  if (got < 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  swapSampleBytes(static_cast<unsigned char*>(buffer), got * in_.format.channels, in_.format.bps);
  return static_cast<int>(got * frameBytes);
}

int fileStreamer::Write(void* buffer, int size) {
  const int frameBytes = in_.format.blockAlign;
  auto* bytes = static_cast<unsigned char*>(buffer);
  const long long frames = size / frameBytes;
  // Back to the file's little-endian order; the buffer is not used again.
  swapSampleBytes(bytes, frames * in_.format.channels, in_.format.bps);
  error_ = writeWavFrames(out_, bytes, frames);
  return error_.empty() ? size : -1;
}

std::string fileStreamer::finish() { return finishWavOutput(out_); }

void fileStreamer::abandon() { abandonWavOutput(out_); }
