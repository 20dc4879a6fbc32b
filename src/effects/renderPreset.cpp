/*
 * Parses a preset name into a bank and slot, then loads that preset through presetLoad and echoes
 * its status line to messages.
 */
#include "effects/renderPreset.h"

#include <cctype>
#include <cstring>

#include "effects/effectHost.h"
#include "effects/presetLoad.h"

bool parsePresetName(const char* text, int* bank, int* slot) {
  if (!text || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  const size_t digits = std::strlen(text + 1);
  // One or two digits must follow the letter: "j10" gives bank 9 ('J' - 'A') and slot 10, while
  // "A" and "A100" fail.
  if (digits < 1 || digits > 2) return false;
  for (size_t i = 1; i <= digits; i++)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  *bank = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
  *slot = std::atoi(text + 1);
  return true;
}

void renderPreset(effectHost* host, int bank, int slot, std::FILE* messages) {
  host->statusText[0] = 0;
  presetLoad(host, bank, slot);
  if (host->statusText[0]) std::fprintf(messages, "%s\n", host->statusText);
  host->statusText[0] = 0;  // said once
}
