// The preset bank screen: the ten slots of the current bank in cells of
// 40 x 5 characters, each with its description and first effects, for
// loading (L) or saving (S) a preset.
#pragma once

#include <string>
#include <vector>

#include "ui/presetSlotSummary.h"
#include "ui/screenRow.h"

struct effectHost;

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
