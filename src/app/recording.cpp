#include "app/recording.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

#include "effects/effectHost.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/wavFile.h"

namespace {

// Seconds of audio the ring between the audio and the writer thread holds:
// how long the disk may stall before frames are lost.
constexpr int kRingSeconds = 10;
constexpr std::size_t kMinRing = 64 * 1024;

void setStatus(effectHost* host, const std::string& text) {
  std::snprintf(host->statusText, sizeof host->statusText, "%s", text.c_str());
}

bool pathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A regular file only (a FIFO would block the keyboard pass, and with it the
// sound, until someone reads it). Unbuffered: the writer thread writes big
// pieces anyway, and a failed write then leaves nothing behind in a buffer,
// so what the file holds is what the header will describe.
std::FILE* openRecordingFile(const std::string& path, bool append, int* error) {
  std::FILE* f = openRegularStream(path.c_str(), append ? openFor::updating : openFor::writing, error);
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

void reportOpenFailure(effectHost* host, const std::string& path, int error) {
  setStatus(host, "Error opening output file " + path + ": " + fileErrorText(error));
}

// Writes the header for the file as it stands over its first 44 bytes and
// leaves the position at the end; the file's length, or -1 on failure.
long long writePlaceholder(std::FILE* f, const effectHost* host) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t old = ftello(f);
  const std::uint64_t length = old > kRecordingHeaderBytes ? static_cast<std::uint64_t>(old) : kRecordingHeaderBytes;
  const auto header = recordingHeader(length, host->srate, host->nch, host->bps);
  if (fseeko(f, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), f) != header.size()) return -1;
  if (std::fflush(f) != 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  return ftello(f);
}

}  // namespace

std::string recordingFileName(const std::string& typed) {
  const size_t n = typed.size();
  if (n > 3 && strcasecmp(typed.c_str() + n - 4, ".wav") == 0) return typed;
  return typed + ".wav";
}

std::string recordingStopMessage(const recordingResult& result) {
  char text[256];
  const long long bytes = static_cast<long long>(result.length);
  if (result.limitReached)
    std::snprintf(text, sizeof text, "Ended file write at the 4 GB limit of WAV files (%lld bytes)!", bytes);
  else
    std::snprintf(text, sizeof text, "Ended file write (%lld bytes)!", bytes);
  std::string message = text;
  if (result.writeFailed)
    message += " Writing " + result.path + " failed: " + fileErrorText(result.error != 0 ? result.error : EIO);
  if (result.lostFrames > 0) {
    std::snprintf(text, sizeof text, "%s%llu frames lost (the disk was too slow)", result.writeFailed ? ", " : " ",
                  static_cast<unsigned long long>(result.lostFrames));
    message += text;
  }
  return message;
}

std::string recordingPath(const effectHost* host, const std::string& typed) {
  const std::string name = recordingFileName(typed);
  return host->rootDir + (name[0] == '+' ? name.substr(1) : name);
}

bool recordingWouldReplace(const effectHost* host, const std::string& typed) {
  return !typed.empty() && typed[0] != '+' && pathExists(recordingPath(host, typed));
}

void startRecording(effectHost* host, const std::string& typed) {
  if (typed.empty()) {
    setStatus(host, "Writing canceled with blank entry");
    return;
  }
  if (hasControlCharacter(typed)) {
    setStatus(host, std::string("Writing canceled: ") + kControlCharacterNameMessage);
    return;
  }
  const bool append = typed[0] == '+';
  const std::string path = recordingPath(host, typed);
  // A take that never starts leaves no file behind: one made here, or one
  // emptied here (the user chose to replace it), is removed again.
  const bool keepOnFailure = append && pathExists(path);
  int error = 0;
  std::FILE* f = openRecordingFile(path, append, &error);
  errno = 0;
  const long long length = f ? writePlaceholder(f, host) : -1;
  if (length < 0) {
    if (f) {
      error = errno != 0 ? errno : EIO;
      std::fclose(f);
      if (!keepOnFailure) unlink(path.c_str());
    }
    reportOpenFailure(host, path, error);
    return;
  }
  const std::size_t perSecond = static_cast<std::size_t>(recordedFrameBytes(host->nch, host->bps)) *
                                static_cast<std::size_t>(host->srate > 0 ? host->srate : 0);
  try {
    host->writeoutFile = new recordingWriter(f, static_cast<std::uint64_t>(length), host->srate, host->nch,
                                             host->bps, std::max(perSecond * kRingSeconds, kMinRing));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    if (!keepOnFailure) unlink(path.c_str());
    reportOpenFailure(host, path, ENOMEM);
    return;
  } catch (const std::system_error& e) {
    std::fclose(f);
    if (!keepOnFailure) unlink(path.c_str());
    reportOpenFailure(host, path, e.code().value());
    return;
  }
  host->writeoutFile->setPath(path);
  setStatus(host, "Saving to file... Hit W again to stop");
}

void stopRecording(effectHost* host) {
  recordingWriter* writer = host->writeoutFile;
  if (!writer) return;
  // Detached first: from here on block processing records nothing, and the
  // lock can be let go while the writer drains the ring to the disk.
  host->writeoutFile = nullptr;
  std::unique_lock<std::mutex>* pass = host->passLock;
  if (pass && pass->owns_lock()) pass->unlock();
  const recordingResult result = writer->finish();
  if (pass && !pass->owns_lock()) pass->lock();
  delete writer;
  setStatus(host, recordingStopMessage(result));
}

bool stopEndedRecording(effectHost* host) {
  const recordingWriter* writer = host->writeoutFile;
  if (!writer || !(writer->limitReached() || writer->writeFailed())) return false;
  stopRecording(host);
  return true;
}
