#include "ui/lockWords.h"

#include <cstdio>
#include <string>

#include "app/effectHost.h"

namespace {

bool toggle(effectHost* host, int& lock, const char* onText, const char* offText) {
  lock = lock ? 0 : 1;
  std::snprintf(host->statusText, sizeof host->statusText, "%s", lock ? onText : offText);
  return true;
}

}  // namespace

bool applyLockWord(effectHost* host, const char* typed) {
  const std::string name = typed;
  if (name == "ZORVK") return toggle(host, host->noQuit, "I AM STUCK IN HERE NOW!", "I MAY QUIT NOW!");
  if (name == "MELTH") return toggle(host, host->noWriteout, "I MAY NOT WRITE OUT LOVE!", "I MAY SAVE MY LOVE NOW!");
  return false;
}
