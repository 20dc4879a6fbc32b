#include "effects/lastPreset.h"

#include <cerrno>
#include <cstdio>

#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"

// Written whole under a temporary name and renamed over the old file, so
// the file is always exactly two bytes: one left longer by some other
// writer is repaired by the next save rather than ignored at every start.
void saveLastPreset(effectHost* host, int bank, int slot) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(bank), static_cast<unsigned char>(slot)};
  errno = 0;
  durableFile out(host->lastPresetPath);
  bool saved = out.stream() && std::fwrite(bytes, 1, 2, out.stream()) == 2;
  saved = out.commit() && saved;
  if (saved) return;
  const int error = errno != 0 ? errno : EIO;
  std::snprintf(host->statusText, sizeof host->statusText, "Cannot write %s: %s", host->lastPresetPath.c_str(),
                fileErrorText(error).c_str());
  host->redrawPending = 1;
}

bool readLastPreset(const std::string& path, int* bank, int* slot) {
  fileHandle f = openRegularFile(path);
  if (!f) return false;
  unsigned char bytes[3];
  const size_t got = std::fread(bytes, 1, 3, f.get());
  if (got != 2) return false;
  const signed char slotByte = static_cast<signed char>(bytes[1]);
  if (bytes[0] > 25 || slotByte < 0 || slotByte > 99) return false;
  *bank = bytes[0];
  *slot = slotByte;
  return true;
}
