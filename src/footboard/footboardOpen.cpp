#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "footboard/footboard.h"
#include "footboard/footboardPort.h"

namespace {

// 57600 baud, 8 data bits, no parity checks, no flow control, modem lines
// ignored; bytes pass untouched both ways (17 is button 0, not XON).
termios boardSettings() {
  termios t{};
  t.c_iflag = IGNPAR;
  t.c_oflag = 0;
  t.c_cflag = CS8 | CREAD | CLOCAL;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B57600);
  cfsetospeed(&t, B57600);
  return t;
}

// Whatever the board sent before we listened is stale.
void discardInput(int fd) {
  unsigned char byte;
  while (read(fd, &byte, 1) == 1) {
  }
}

// Closes fd keeping errno from the call that failed.
int giveUp(int fd, int result) {
  const int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

}  // namespace

int footboardOpen(const char* path) {
  footboardClose();
  footboardPort& port = footPort();
  port.protocol = footProtocol{};
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (tcgetattr(fd, &port.savedSettings) != 0) return giveUp(fd, -2);
  const termios board = boardSettings();
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &board) != 0) return giveUp(fd, -2);
  discardInput(fd);
  port.fd = fd;
  return 0;
}
