#include "effects/lastPreset.h"

#include <unistd.h>

#include <cstdio>

#include "effects/effectHost.h"

void saveLastPreset(effectHost* host, int bank, int slot) {
  FILE* f = std::fopen(host->lastPresetPath.c_str(), "r+b");
  if (!f) f = std::fopen(host->lastPresetPath.c_str(), "w+b");
  if (!f) return;
  const unsigned char bytes[2] = {static_cast<unsigned char>(bank), static_cast<unsigned char>(slot)};
  std::fwrite(bytes, 1, 2, f);
  std::fclose(f);
  sync();
}

bool readLastPreset(const std::string& path, int* bank, int* slot) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char bytes[3];
  const size_t got = std::fread(bytes, 1, 3, f);
  std::fclose(f);
  if (got != 2) return false;
  const signed char slotByte = static_cast<signed char>(bytes[1]);
  if (bytes[0] > 25 || slotByte < 0 || slotByte > 99) return false;
  *bank = bytes[0];
  *slot = slotByte;
  return true;
}
