// The footboard port of the process: one serial port, used by the main
// thread only (opened before the audio starts, polled and written inside
// the keyboard pass, closed after the audio has stopped).
#pragma once

#include <termios.h>

#include "footboard/footProtocol.h"

struct footboardPort {
  int fd = -1;                // -1 while no port is open
  termios savedSettings{};    // as found at opening, restored at closing
  int displayChar = 0;        // the character last sent to the display
  footProtocol protocol;
};

footboardPort& footPort();
