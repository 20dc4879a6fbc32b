#include "app/fileStreamer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "effects/durableFile.h"

namespace {

std::string because(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// How the output reaches what its path names; a message when it must not.
std::string outputTarget(const std::string& path, std::string* target, wavTarget* how) {
  *target = path;
  *how = wavTarget::replace;
  struct stat entry, st;
  if (lstat(path.c_str(), &entry) != 0) return {};  // a new file; creating it says what is wrong
  if (stat(path.c_str(), &st) != 0) {
    if (S_ISLNK(entry.st_mode) && errno == ENOENT) return "not writing through dangling symlink '" + path + "'";
    return because(path, errno);
  }
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    *how = wavTarget::writeThrough;
    return {};
  }
  if (S_ISDIR(st.st_mode)) return because(path, EISDIR);
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file, a FIFO or a character device";
  *target = durableTarget(path);
  // As cp: whoever may not open the file for writing may not replace it
  // either (root may, whatever its permission bits).
  const int fd = open(target->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "cannot create regular file '" + path + "': " + std::strerror(errno);
  close(fd);
  return {};
}

}  // namespace

std::string fileStreamer::openInput(const std::string& path) { return openWavInput(in_, path); }

std::string fileStreamer::openOutput(const std::string& path) {
  std::string target;
  wavTarget how = wavTarget::replace;
  const std::string refusal = outputTarget(path, &target, &how);
  if (!refusal.empty()) return refusal;
  const std::string why = createWavOutput(out_, target, in_.format, in_.frames, how);
  return why.empty() ? why : path + ": " + why;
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
