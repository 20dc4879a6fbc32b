// Changing a preset's description from the preset bank screen
// (modeRenamePreset).
#pragma once

#include <string>

struct effectHost;

// R on a used slot of the load screen.
void startRenamePreset(effectHost* host);
void handleRenamePresetKey(effectHost* host, int key);
// The screen with the prompt and what is typed (Ctrl+L, a new terminal size).
void drawRenamePresetScreen(effectHost* host);

// Rewrites the preset file at path with description as its first line
// ("#" + description, also when empty), keeping every effect line. The
// new file replaces the old one only once it is complete on the disk.
// False when the file cannot be read or written.
bool renamePresetFile(const std::string& path, const std::string& description);
