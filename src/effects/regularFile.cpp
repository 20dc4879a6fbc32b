#include "effects/regularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::FILE* openRegularStream(const char* path, openFor use, int* error) {
  int ignored = 0;
  int& failure = error ? *error : ignored;
  failure = 0;
  // O_NONBLOCK: opening a FIFO that has no writer (or no reader) returns at
  // once instead of waiting for the other end; O_NOCTTY keeps a terminal
  // from becoming ours. Truncation waits until the file is known regular.
  const int access = use == openFor::reading ? O_RDONLY : use == openFor::writing ? O_WRONLY | O_CREAT : O_RDWR | O_CREAT;
  const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path, flags, 0666);
  if (fd < 0) {
    // A FIFO without a reader refuses a non-blocking writer (ENXIO) and a
    // directory a writer (EISDIR): say what the path is instead.
    failure = errno;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) failure = kNotRegularFile;
    return nullptr;
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    failure = known ? kNotRegularFile : errno;
    ::close(fd);
    return nullptr;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
      (use == openFor::writing && ftruncate(fd, 0) != 0)) {
    failure = errno;
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, use == openFor::reading ? "rb" : use == openFor::writing ? "wb" : "r+b");
  if (!f) {
    failure = errno;
    ::close(fd);
  }
  return f;
}

fileHandle openRegularFile(const std::string& path, openFor use, int* error) {
  return fileHandle(openRegularStream(path.c_str(), use, error));
}

bool hasControlCharacter(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

std::string fileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  return std::strerror(error);
}
