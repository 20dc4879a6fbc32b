#include "ui/typingRules.h"

#include <cstring>

#include "effects/effectHost.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

bool isEnterKey(int key) { return key == '\n' || key == '\r'; }

// White space or a graphic character as the POSIX locale classifies them,
// whatever locale the terminal runs in; Enter is the prompt's own key and is
// never typed into the line.
static bool isTypedCharacter(int key) {
  if (key < 0 || key > 255 || isEnterKey(key)) return false;
  return (key >= '\t' && key <= '\r') || (key >= ' ' && key < 127);
}

// ^H too: some terminals send it for the Backspace key.
bool isBackspaceKey(int key) { return key == keyBackspace || key == 127 || key == 8; }

void eraseLastTyped(effectHost* host) {
  const size_t n = std::strlen(host->ui->inputLine);
  if (n > 0) host->ui->inputLine[n - 1] = 0;
}

void appendTyped(effectHost* host, char ch) {
  const size_t n = std::strlen(host->ui->inputLine);
  if (n >= static_cast<size_t>(kInputLineMax)) return;
  host->ui->inputLine[n] = ch;
  host->ui->inputLine[n + 1] = 0;
}

bool typeIntoLine(effectHost* host, int key) {
  if (isBackspaceKey(key)) {
    eraseLastTyped(host);
    return true;
  }
  if (!isTypedCharacter(key)) return false;
  appendTyped(host, static_cast<char>(key));
  return true;
}

int yesNoAnswer(int key) {
  if (key < 0 || key > 255) return -1;
  if (!(key >= ' ' && key < 127)) return -1;
  return key == 'y' || key == 'Y' ? 1 : 0;
}
