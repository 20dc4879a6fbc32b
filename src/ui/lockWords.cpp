/*
 * Toggles the quit or the writeout lock when the typed text equals one of two lock words, and
 * reports the lock's new state in statusText.
 */
#include "ui/lockWords.h"

#include <cstdio>
#include <cstring>

#include "effects/effectHost.h"

bool applyLockWord(effectHost* host, const char* typed) {
  const char* message = nullptr;
  if (std::strcmp(typed, "ZORVK") == 0) {
    host->noQuit = !host->noQuit;
    message = host->noQuit ? "I AM STUCK IN HERE NOW!" : "I MAY QUIT NOW!";
  } else if (std::strcmp(typed, "MELTH") == 0) {
    host->noWriteout = !host->noWriteout;
    message = host->noWriteout ? "I MAY NOT WRITE OUT LOVE!" : "I MAY SAVE MY LOVE NOW!";
  } else {
    return false;
  }
  // statusText changes only on a match; snprintf cuts the message to the buffer's size.
  std::snprintf(host->statusText, sizeof host->statusText, "%s", message);
  return true;
}
