// The preset keys of the main screen, shared with the footboard's buttons
// and MIDI program changes: F1 to F10 load a slot of the current bank, F11
// and F12 step through the banks.
#pragma once

struct effectHost;

// Loads slot n (1 to 10) of currentBank: the queue is replaced, the screen
// redrawn with the preset's selection in view, the footboard shows the
// slot's digit for a second of audio, and last_preset remembers it.
void loadPresetSlot(effectHost* host, int n);
// currentBank - 1 (delta -1) or + 1 (delta 1), wrapping between A and Z;
// the status line and the footboard show the new bank.
void stepPresetBank(effectHost* host, int delta);
// Makes bank (0 to 25, A to Z) the current one and shows it as
// stepPresetBank does; the status line only where the main screen is up.
void selectPresetBank(effectHost* host, int bank);
