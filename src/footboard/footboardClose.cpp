/*
 * Undoes footboardOpen, putting back the saved termios settings before closing.
 */
#include <termios.h>
#include <unistd.h>

#include "footboard/footboard.h"
#include "footboard/footboardPort.h"

void footboardClose() {
  footboardPort& port = footPort();
  if (port.fd < 0) return;
  tcsetattr(port.fd, TCSANOW, &port.savedSettings);
  close(port.fd);
  // Other footboard calls then see no port and do nothing.
  port.fd = -1;
}
