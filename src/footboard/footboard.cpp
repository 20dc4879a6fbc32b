#include "footboard/footboard.h"

namespace {

int footFd = -1;  // the open port, -1 when closed

}  // namespace

int footboardOpen(const char*) { return -1; }

void footboardClose() { footFd = -1; }

void footboardShow(int) {
  if (footFd < 0) return;
}

int footboardPoll(effectHost*) {
  if (footFd < 0) return -1;
  return -1;
}
