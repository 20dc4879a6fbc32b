// Saving the effect queue as a preset: bank directory, preset file and the
// effects' serialized state files.
#pragma once

#include <string>

struct effectHost;

// Writes presetsDir/L/NN (L the bank letter, NN the slot in two digits) and,
// with saveState, one state file NN_i per effect that has @serialize code.
// Old state files of the slot go in any case. Reports in statusText and sets
// lastPresetBank/lastPresetSlot, except for bank 0 slot 0 which stays
// silent. False when the preset file could not be written (the old one is
// then left as it was). Runs under the host lock.
bool presetSave(effectHost* host, int bank, int slot, int saveState, const std::string& description);
