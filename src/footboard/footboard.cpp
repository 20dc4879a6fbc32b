// The serial footboard: the port (one per process), the display, reading
// the board, and what its buttons mean in the keyboard pass.
#include "footboard/footboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "footboard/footProtocol.h"
#include "footboard/knob.h"
#include "ui/mainScreen.h"
#include "ui/terminal.h"
#include "ui/uiKey.h"

namespace {

// The footboard port of the process: one serial port, used by the main
// thread only (opened before the audio starts, polled and written inside
// the keyboard pass, closed after the audio has stopped).
struct footboardPort {
  int fd = -1;                // -1 while no port is open
  termios savedSettings{};    // as found at opening, restored at closing
  int displayChar = 0;        // the character last sent to the display
  footProtocol protocol;
};

footboardPort port;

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

void footboardClose() {
  if (port.fd < 0) return;
  tcsetattr(port.fd, TCSANOW, &port.savedSettings);
  close(port.fd);
  port.fd = -1;
}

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
  if (ch == kFootShowAgain)
    ch = port.displayChar;
  else
    port.displayChar = ch;
  if (port.fd >= 0) sendByte(port.fd, footDisplayCode(ch));
}

void footboardShowBank(const effectHost* host) {
  footboardShow(host->footTriggerMode ? '-' : 'A' + host->currentBank);
}

int footboardPoll(effectHost* host) {
  if (port.fd < 0) return -1;
  const auto nowMs = uiNowMs();
  footWindow window = footWindowAt(port.protocol, nowMs);
  bool resend = false;
  int key = -1;
  unsigned char byte;
  // One byte at a time, so that bytes after a button stay in the port for
  // the next poll; a read error ends the poll like an empty port.
  while (key < 0 && read(port.fd, &byte, 1) == 1) {
    const footEvent e = footByte(port.protocol, window, byte, nowMs);
    switch (e.what) {
      case footEvent::button: key = e.key; break;
      case footEvent::knobStep: applyKnob(host, e.knob, e.x, knobMove::step); break;
      case footEvent::knobPosition: applyKnob(host, e.knob, e.x, knobMove::position); break;
      case footEvent::resendDisplay: resend = true; break;
      case footEvent::none: break;
    }
  }
  if (resend) footboardShow(kFootShowAgain);
  return key;
}

namespace {

// Seven segments cannot tell every letter from a digit: O is 0, S is 5,
// G is 6, I is 1 and Y is 4.
constexpr unsigned char kLetters[26] = {
    0x7D, 0x3E, 0x56, 0x2F, 0x76, 0x74, 0x7E, 0x3D, 0x14, 0x0F, 0x34, 0x16, 0x5D,  // A..M
    0x2C, 0x5F, 0x75, 0x57, 0x24, 0x7A, 0x54, 0x1F, 0x13, 0x31, 0x38, 0x39, 0x3A,  // N..Z
};
constexpr unsigned char kDigits[10] = {0x5F, 0x14, 0x67, 0x6B, 0x39, 0x7A, 0x7E, 0x49, 0x7F, 0x79};

}  // namespace

unsigned char footDisplayCode(int ch) {
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= '0' && ch <= '9') return kDigits[ch - '0'];
  switch (ch) {
    case '-': return 0x20;
    case '_': return 0x02;
    case '/': return 0x62;
    default: return 0x00;
  }
}

namespace {

bool inEditor(int mode) { return mode == modeEffectEditor || mode == modeDataEditor; }
bool onPresetScreen(int mode) { return mode == modePresetSave || mode == modePresetLoad; }

// The screens where F1 to F4 mean presets 1 to 4 of the bank (or, behind a
// y/N question, are ignored): anywhere else buttons 1 to 4 go back to the
// main screen first.
bool keepsScreenForPresets(int mode) {
  switch (mode) {
    case modeMain: case modeScope: case modePresetSave: case modePresetLoad:
    case modeRemovePresetFromSave: case modeRemovePresetFromLoad:
      return true;
    default:
      return false;
  }
}

// A question or description about a preset of the shown bank is pending
// there: a bank change under it would make the answer remove or rename a
// preset of another bank.
bool asksAboutPresetOfBank(int mode) {
  return mode == modeRemovePresetFromSave || mode == modeRemovePresetFromLoad || mode == modeRenamePreset;
}

int oneSecondOfAudio(const effectHost* host) { return host->nch * (host->bps / 8) * host->srate; }

void toggleTriggerMode(effectHost* host) {
  host->footTriggerMode = !host->footTriggerMode;
  footboardShowBank(host);
  host->footDisplayCountdown = 0;
}

void stepBank(effectHost* host, int delta) {
  host->currentBank = (host->currentBank + delta + 26) % 26;
  footboardShow('A' + host->currentBank);
  host->footDisplayCountdown = host->footTriggerMode ? oneSecondOfAudio(host) : 0;
}

}  // namespace

int footButtonKey(effectHost* host, int button) {
  if (button < '1' || button > '7') return button;
  const int d = button - '0';
  const int mode = host->uiMode;
  if (inEditor(mode)) {
    host->triggerPending |= 1 << d;
    return kNoKey;
  }
  if (d == 7) {
    if (!onPresetScreen(mode)) toggleTriggerMode(host);
    return kNoKey;
  }
  if (host->footTriggerMode && !onPresetScreen(mode)) {
    host->triggerPending |= 1 << d;
    return kNoKey;
  }
  if (d == 5 || d == 6) {
    if (mode == modeMain || onPresetScreen(mode)) return functionKey(d == 6 ? 12 : 11);
    if (!asksAboutPresetOfBank(mode)) stepBank(host, d == 6 ? 1 : -1);
    return kNoKey;
  }
  if (!keepsScreenForPresets(mode)) {
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
  }
  return functionKey(d);
}
