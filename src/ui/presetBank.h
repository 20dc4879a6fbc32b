// The preset bank screen and its keys, with the preset keys of the main
// screen: the ten slots of the current bank, for loading (L) or saving (S)
// a preset, renaming or removing one.
#pragma once

#include <string>
#include <vector>

#include "ui/screenRow.h"

struct effectHost;

// What the preset bank screen shows of one slot: the preset's description
// and the file names of its first effects, read from the preset file.

struct presetSlotSummary {
  bool used = false;               // the slot has a preset file
  std::string description;         // "unnamed" without a description line
  std::vector<std::string> names;  // up to four; the fourth is "..." when more follow
};

// Reads the summary of the preset file at path; an unused summary when
// there is no such file.
presetSlotSummary readPresetSlotSummary(const std::string& path);

// L (load 1) or S (load 0) on the main screen.
void openPresetBank(effectHost* host, int load);

// Draws the screen; with cursorMoved 0 the ten summaries are read first.
// cursorMoved 1 redraws the cells over the old ones, unless the highlight
// scrolled, which draws everything.
void drawPresetBank(effectHost* host, int cursorMoved, int load);

// The rows of one cell: its label line, then up to four effect names.
std::vector<screenRow> presetCellRows(int slot, const presetSlotSummary& summary, bool highlighted,
                                      const effectHost* host);
// The prompt row's text: "Load preset J3", or the save prompt with the
// state-saving switch; the typed description follows it.
std::string presetPromptText(const effectHost* host, int load);

// Cells per row: COLS / 40, at least 1; rows of cells that fit: (LINES - 3) / 5.
int presetCellColumns(int cols);
int presetCellRowsShown(int lines);

// The keys of the preset bank screen, for loading (modePresetLoad) and for
// saving (modePresetSave).

void handlePresetBankKey(effectHost* host, int key);
// The whole screen again (a new terminal size), keeping what is typed.
void redrawPresetBankScreen(effectHost* host);

// Loads (load 1) or saves slot n (1 to 10) of the current bank and returns
// to the main screen.
void usePresetSlot(effectHost* host, int n, int load);

// The preset keys of the main screen, shared with the footboard's buttons
// and MIDI program changes: F1 to F10 load a slot of the current bank, F11
// and F12 step through the banks.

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

// Changing a preset's description from the preset bank screen
// (modeRenamePreset).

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

// The y/N question before a preset is removed from the preset bank screen
// (modeRemovePresetFromLoad, modeRemovePresetFromSave).

void handleRemovePresetKey(effectHost* host, int key);
// The screen with the question (Ctrl+L, a new terminal size).
void drawRemovePresetScreen(effectHost* host);

// Removes the preset file of slot n in bankDir and the state files saved
// with it ("NN" and "NN_..."; case is ignored). Files that cannot be
// removed are skipped.
void removePresetFiles(const std::string& bankDir, int slot);
