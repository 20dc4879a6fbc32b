// The last_preset file: two bytes, the bank index (0..25) and the slot of
// the preset last loaded or saved, so that it comes back at the next start.
#pragma once

#include <string>

struct effectHost;

// Writes the file whole (temporary file, sync, rename); a failure is
// reported in statusText with the file and the reason.
void saveLastPreset(effectHost* host, int bank, int slot);
// true with bank and slot when the file holds exactly two bytes, a bank
// of at most 25 and a slot of 0 to 99.
bool readLastPreset(const std::string& path, int* bank, int* slot);
