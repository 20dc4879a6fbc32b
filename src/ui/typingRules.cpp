#include "ui/typingRules.h"

#include <cstring>

#include "app/effectHost.h"
#include "ui/uiKey.h"

namespace {

// The POSIX locale's classes, whatever the process's locale.
bool isSpaceChar(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isGraphChar(int c) { return c > ' ' && c < 127; }

}  // namespace

bool isEnterKey(int key) { return key == '\n' || key == '\r'; }

bool isBackspaceKey(int key) { return key == keyBackspace || key == 127; }

bool typeIntoLine(effectHost* host, int key) {
  char* line = host->inputLine;
  const size_t len = std::strlen(line);
  if (isBackspaceKey(key)) {
    if (len > 0) line[len - 1] = 0;
    return true;
  }
  if (key < 0 || key > 255 || isEnterKey(key) || !(isSpaceChar(key) || isGraphChar(key))) return false;
  if (len < static_cast<size_t>(kInputLineMax)) {
    line[len] = static_cast<char>(key);
    line[len + 1] = 0;
  }
  return true;
}

int yesNoAnswer(int key) {
  if (key < ' ' || key >= 127) return -1;
  return key == 'y' || key == 'Y' ? 1 : 0;
}
