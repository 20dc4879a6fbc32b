// The y/N question before a preset is removed from the preset bank screen
// (modeRemovePresetFromLoad, modeRemovePresetFromSave).
#pragma once

#include <string>

struct effectHost;

void handleRemovePresetKey(effectHost* host, int key);
// The screen with the question (Ctrl+L, a new terminal size).
void drawRemovePresetScreen(effectHost* host);

// Removes the preset file of slot n in bankDir and the state files saved
// with it ("NN" and "NN_..."; case is ignored). Files that cannot be
// removed are skipped.
void removePresetFiles(const std::string& bankDir, int slot);
