#include <unistd.h>

#include "footboard/applyKnob.h"
#include "footboard/footProtocol.h"
#include "footboard/footboard.h"
#include "footboard/footboardPort.h"
#include "ui/terminal.h"

int footboardPoll(effectHost* host) {
  footboardPort& port = footPort();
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
      case footEvent::knobStep: applyKnob(host, e.knob, e.x, 0); break;
      case footEvent::knobPosition: applyKnob(host, e.knob, e.x, 1); break;
      case footEvent::resendDisplay: resend = true; break;
      case footEvent::none: break;
    }
  }
  if (resend) footboardShow(-1);
  return key;
}
