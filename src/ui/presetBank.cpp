#include "ui/presetBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "effects/effectHost.h"
#include "effects/presetLines.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

namespace {

constexpr int kCellWidth = 40;
constexpr int kCellHeight = 5;
constexpr int kSlots = 10;
constexpr size_t kNameMax = 35;
constexpr size_t kInputMax = 119;

char bankLetter(const effectHost* host) { return static_cast<char>('A' + host->currentBank); }

void readSummaries(effectHost* host) {
  for (int n = 1; n <= kSlots; n++)
    host->ui->presetSummary[n - 1] = readPresetSlotSummary(presetFilePath(host, host->currentBank, n));
}

screenRow barRow(const std::string& text, int width, uiAttr attr) {
  screenRow row;
  row.add(width > 0 ? text.substr(0, static_cast<size_t>(width)) : std::string(), attr);
  row.clearAttr = attr;
  return row;
}

// Keeps the highlighted slot's cell row on screen, with no blank cell rows
// at the end while slots are hidden above (after the terminal grew); true
// when the cells scrolled.
bool scrollToCursor(effectHost* host, int columns, int shown) {
  const int row = host->ui->presetCursor / columns;
  const int lastTop = std::max((kSlots + columns - 1) / columns - shown, 0);
  int top = std::min(host->ui->presetTop, lastTop);
  if (row < top) top = row;
  if (top < row - shown + 1) top = row - shown + 1;
  const bool scrolled = top != host->ui->presetTop;
  host->ui->presetTop = top;
  return scrolled;
}

// Offers the highlighted preset's own description for a save, and as the
// text a rename starts from.
void offerDescription(effectHost* host) {
  const presetSlotSummary& s = host->ui->presetSummary[host->ui->presetCursor];
  if (s.used && s.description != "unnamed")
    std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", s.description.substr(0, kInputMax).c_str());
}

void drawCells(effectHost* host, int columns, int shown) {
  terminalScreen& s = *host->ui->screen;
  for (int i = host->ui->presetTop * columns; i < kSlots; i++) {
    const int cellRow = i / columns - host->ui->presetTop;
    if (cellRow >= shown) break;
    const int top = 1 + kCellHeight * cellRow;
    const int left = kCellWidth * (i % columns);
    const bool highlighted = i == host->ui->presetCursor;
    const std::vector<screenRow> rows = presetCellRows(i + 1, host->ui->presetSummary[i], highlighted, host);
    for (size_t r = 0; r < rows.size(); r++) drawScreenRow(s, top + static_cast<int>(r), left + (r ? 3 : 0), rows[r]);
    if (highlighted) offerDescription(host);
  }
}

}  // namespace

int presetCellColumns(int cols) { return std::max(cols / kCellWidth, 1); }

int presetCellRowsShown(int lines) { return std::max((lines - 3) / kCellHeight, 1); }

std::vector<screenRow> presetCellRows(int slot, const presetSlotSummary& summary, bool highlighted,
                                      const effectHost* host) {
  std::vector<screenRow> rows;
  char label[16];
  std::snprintf(label, sizeof label, "%d: ", slot);
  const size_t room = kCellWidth - 2 - std::strlen(label);
  const std::string text = summary.used ? summary.description.substr(0, room) : "<empty>";
  screenRow first;
  first.add(label + text, (highlighted ? host->ui->colorAttr[2] : kAttrPlain) | kAttrBold);
  first.clearRest = false;
  rows.push_back(first);
  for (const std::string& name : summary.names) {
    screenRow row;
    row.add(name.substr(0, kNameMax), kAttrPlain);
    row.clearRest = false;
    rows.push_back(row);
  }
  return rows;
}

std::string presetPromptText(const effectHost* host, int load) {
  char text[128];
  if (load)
    std::snprintf(text, sizeof text, "Load preset %c%d", bankLetter(host), host->ui->presetCursor + 1);
  else
    std::snprintf(text, sizeof text, "Save preset as (save state=o%s) %c%d, description: ",
                  host->ui->saveStateWithPreset ? "n" : "ff", bankLetter(host), host->ui->presetCursor + 1);
  return text;
}

void drawPresetBank(effectHost* host, int cursorMoved, int load) {
  terminalScreen& s = *host->ui->screen;
  const int columns = presetCellColumns(s.cols());
  const int shown = presetCellRowsShown(s.lines());
  host->ui->presetCursor = std::clamp(host->ui->presetCursor, 0, kSlots - 1);
  const bool scrolled = scrollToCursor(host, columns, shown);
  if (!cursorMoved) readSummaries(host);
  if (cursorMoved != 1 || scrolled) {
    s.erase();
    char header[64];
    std::snprintf(header, sizeof header, "Preset bank %c (F11-F12 to change bank):", bankLetter(host));
    drawScreenRow(s, 0, 0, barRow(header, s.cols() - 1, host->ui->colorAttr[6]));
  }
  drawCells(host, columns, shown);
  const char* footer = load ? "Load: F1-F10, enter. Delete: Del. Change description: R"
                            : "Save: F1-F10, enter. Ctrl+T toggles state saving";
  drawScreenRow(s, s.lines() - 1, 0, barRow(footer, s.cols() - 1, host->ui->colorAttr[1]));
  const std::string prompt = presetPromptText(host, load);
  drawPromptRow(host, prompt);
  host->ui->presetPromptColumn = static_cast<int>(prompt.size());
  s.parkCursor();
}

void openPresetBank(effectHost* host, int load) {
  footboardShow(bankLetter(host));
  host->ui->inputLine[0] = 0;
  host->statusText[0] = 0;
  if (host->currentBank == host->lastPresetBank && host->lastPresetSlot > 0)
    host->ui->presetCursor = std::min(host->lastPresetSlot - 1, kSlots - 1);
  host->uiMode = load ? modePresetLoad : modePresetSave;
  drawPresetBank(host, 0, load);
}
