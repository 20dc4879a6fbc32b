// The keys of the preset bank screen, for loading (modePresetLoad) and for
// saving (modePresetSave).
#pragma once

struct effectHost;

void handlePresetBankKey(effectHost* host, int key);
// The whole screen again (a new terminal size), keeping what is typed.
void redrawPresetBankScreen(effectHost* host);

// Loads (load 1) or saves slot n (1 to 10) of the current bank and returns
// to the main screen.
void usePresetSlot(effectHost* host, int n, int load);
