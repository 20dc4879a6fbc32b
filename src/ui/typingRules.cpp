#include "ui/typingRules.h"

#include <cstring>

#include "app/effectHost.h"
#include "ui/uiKey.h"

namespace {

constexpr size_t kLineMax = 119;

// The POSIX locale's classes, independent of the process's locale.
bool isSpaceChar(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isGraphChar(int c) { return c > ' ' && c < 127; }

}  // namespace

bool isTypedCharacter(int key) { return key >= 0 && key <= 255 && (isSpaceChar(key) || isGraphChar(key)); }

bool isEnterKey(int key) { return key == '\n' || key == '\r'; }

bool typeIntoLine(effectHost* host, int key) {
  char* line = host->inputLine;
  const size_t len = std::strlen(line);
  if (key == keyBackspace || key == 127) {
    if (len > 0) line[len - 1] = 0;
    return true;
  }
  if (!isTypedCharacter(key)) return false;
  if (len < kLineMax) {
    line[len] = static_cast<char>(key);
    line[len + 1] = 0;
  }
  return true;
}

int yesNoAnswer(int key) {
  if (key < 0 || key > 255 || !(key >= ' ' && key < 127)) return -1;
  return key == 'y' || key == 'Y' ? 1 : 0;
}
