#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "footboard/footDisplayCode.h"
#include "footboard/footboard.h"
#include "footboard/footboardPort.h"

namespace {

// One byte takes 0.2 ms at 57600 baud, so a port that stays full this long
// is not draining at all (a board that stopped reading); the byte is then
// dropped rather than keeping the audio waiting on the host lock.
constexpr int kFullPortWaitMs = 50;

void sendByte(int fd, unsigned char code) {
  using clock = std::chrono::steady_clock;
  const auto giveUpAt = clock::now() + std::chrono::milliseconds(kFullPortWaitMs);
  for (;;) {
    const ssize_t n = write(fd, &code, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUpAt - clock::now()).count();
    if (left <= 0) return;
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(left));
  }
}

}  // namespace

void footboardShow(int ch) {
  footboardPort& port = footPort();
  if (ch == -1)
    ch = port.displayChar;
  else
    port.displayChar = ch;
  if (port.fd >= 0) sendByte(port.fd, footDisplayCode(ch));
}
