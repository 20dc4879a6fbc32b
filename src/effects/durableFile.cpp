/*
 * Writes a file under a hidden temporary name beside its final path and moves it onto that path
 * only after its data has been flushed and synced, so a reader of the final name sees the old file
 * or the whole new one. durableFile holds the final path, the temporary path and the open stream.
 * The caller writes through stream(), may call close() early, then calls commit(). Every path that
 * fails, and the destructor of an uncommitted object, removes the temporary file, and an empty
 * tempPath_ marks that nothing is left to clean up.
 */
#include "effects/durableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Six characters from a 36-symbol alphabet make each temporary name.
constexpr int kSuffixChars = 6;
constexpr int kAttempts = 100;

std::string nextSuffix() {
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long counter = 0;
  // Mixes the process id, the clock and a per-process counter, so two calls in one process differ
  // even within one clock tick.
  unsigned long v = static_cast<unsigned long>(getpid()) * 2654435761u ^
                    static_cast<unsigned long>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (++counter * 40503u);
  std::string s;
  // Takes the lowest six base-36 digits of v: v = 37 gives 'b', 'b', then four 'a's, so "bbaaaa".
  for (int i = 0; i < kSuffixChars; i++) {
    s += digits[v % 36];
    v /= 36;
  }
  return s;
}

}  // namespace

std::string durableTarget(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath fails when the path does not exist yet, so a new file is saved under the name as
  // given.
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

void durableKeepMode(const std::string& tempPath, const std::string& finalPath) {
  struct stat st;
  // The 07777 mask keeps only the permission, set-id and sticky bits. A failed stat leaves the
  // temporary file's mode unchanged.
  if (stat(finalPath.c_str(), &st) == 0) chmod(tempPath.c_str(), st.st_mode & 07777);
}

std::string durableTempPath(const std::string& finalPath) {
  const size_t slash = finalPath.rfind('/');
  // With no slash the temporary file goes in the current directory: "b.txt" gives ".b.txt.XXXXXX",
  // and "a/b.txt" gives "a/.b.txt.XXXXXX".
  const std::string dir = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  for (int i = 0; i < kAttempts; i++) {
    std::string path = dir + "." + base + "." + nextSuffix();
    // O_EXCL: never write through a name that already exists (or a link
    // planted there). The mode is what a plain fopen would give, so the
    // renamed file gets the permissions the user's umask allows.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a name collision is retried, up to kAttempts times; any other error, such as a missing
    // directory or no permission, gives up at once.
    if (errno != EEXIST) break;
  }
  return {};
}

std::string durableTempTarget(const char* entryName) {
  const size_t n = std::strlen(entryName);
  // ".b.txt.abc123" has length 13 and a '.' at index 6, so the result is the 5 characters from
  // index 1, "b.txt". The shortest accepted entry has 9 characters.
  if (n < 3 + kSuffixChars || entryName[0] != '.' || entryName[n - kSuffixChars - 1] != '.') return {};
  return std::string(entryName + 1, n - kSuffixChars - 2);
}

bool durableFlush(std::FILE* file) {
  if (!file) return false;
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  // fsync runs even when fflush already failed, and either failure makes the result false.
  if (fsync(fileno(file)) != 0) ok = false;
  return ok;
}

bool durableRename(const std::string& tempPath, const std::string& finalPath) {
  if (std::rename(tempPath.c_str(), finalPath.c_str()) == 0) return true;
  std::remove(tempPath.c_str());
  return false;
}

durableFile::durableFile(const std::string& finalPath) : finalPath_(finalPath) {
  tempPath_ = durableTempPath(finalPath);
  if (tempPath_.empty()) return;
  file_ = std::fopen(tempPath_.c_str(), "w");
  if (!file_) {
    // The empty file that durableTempPath created would otherwise be left behind.
    std::remove(tempPath_.c_str());
    tempPath_.clear();
  }
}

durableFile::~durableFile() { abandon(); }

bool durableFile::close() {
  // Already closed: true only if an earlier close succeeded and left the temporary file in place.
  if (!file_) return !tempPath_.empty();
  const bool flushed = durableFlush(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (flushed && closed) return true;
  std::remove(tempPath_.c_str());
  // Clearing the path makes a later commit return false and leaves nothing for the destructor to
  // remove.
  tempPath_.clear();
  return false;
}

bool durableFile::commit() {
  if (!close()) return false;
  const bool renamed = durableRename(tempPath_, finalPath_);
  // Cleared on both outcomes: on success the file now has the final name and must not be removed,
  // and on failure durableRename has already removed it.
  tempPath_.clear();
  return renamed;
}

void durableFile::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    std::remove(tempPath_.c_str());
    tempPath_.clear();
  }
}
