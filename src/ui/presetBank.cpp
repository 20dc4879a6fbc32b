/*
 * Draws and runs the preset bank screens for load and save, the rename and remove prompts reached
 * from them, and bank changes from elsewhere. Ten slots fill 40 by 5 character cells, in as many
 * columns as the terminal fits; presetTop scrolls them by cell rows and presetCursor picks the
 * slot. A full draw reads each slot's file again into host->ui->presetSummary, and the cells, the
 * description offer and the remove question all read that array. inputLine holds what is typed,
 * and several redraws save and restore it because drawing the highlighted cell writes that
 * preset's description into it.
 */
#include "ui/presetBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/lastPreset.h"
#include "effects/presetLines.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"
#include "effects/uiMode.h"
#include "footboard/footboard.h"
#include "ui/gridCursor.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace {

constexpr int kCellWidth = 40;
constexpr int kCellHeight = 5;
constexpr int kSlots = 10;
constexpr size_t kNameMax = 35;
constexpr size_t kInputMax = 119;

// Banks 0..25 read as letters A..Z.
char bankLetter(const effectHost* host) { return static_cast<char>('A' + host->currentBank); }

void readSummaries(effectHost* host) {
  // Slots are numbered 1..10 in file paths but 0..9 in presetSummary.
  for (int n = 1; n <= kSlots; n++)
    host->ui->presetSummary[n - 1] = readPresetSlotSummary(presetFilePath(host, host->currentBank, n));
}

screenRow barRow(const std::string& text, int width, uiAttr attr) {
  screenRow row;
  // A width of 0 or less gives empty text; clearAttr fills the rest of the row in the same colour,
  // so the row reads as a bar.
  row.add(width > 0 ? text.substr(0, static_cast<size_t>(width)) : std::string(), attr);
  row.clearAttr = attr;
  return row;
}

// Keeps the highlighted slot's cell row on screen, with no blank cell rows
// at the end while slots are hidden above (after the terminal grew); true
// when the cells scrolled.
bool scrollToCursor(effectHost* host, int columns, int shown) {
  // The cell row of the cursor: at 2 columns, slot index 7 is in row 3.
  const int row = host->ui->presetCursor / columns;
  // With 2 columns the 10 slots take 5 cell rows, so when 3 are shown lastTop is 2; clamping
  // presetTop to it brings hidden rows back after the terminal grows.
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
  // An empty slot, or one whose description is the "unnamed" placeholder, leaves inputLine as it
  // was.
  if (s.used && s.description != "unnamed")
    std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", s.description.substr(0, kInputMax).c_str());
}

void drawCells(effectHost* host, int columns, int shown) {
  terminalScreen& s = *host->ui->screen;
  // Starts at the first slot of the top visible cell row and stops at the first cell row below the
  // ones shown.
  for (int i = host->ui->presetTop * columns; i < kSlots; i++) {
    const int cellRow = i / columns - host->ui->presetTop;
    if (cellRow >= shown) break;
    const int top = 1 + kCellHeight * cellRow;
    const int left = kCellWidth * (i % columns);
    const bool highlighted = i == host->ui->presetCursor;
    const std::vector<screenRow> rows = presetCellRows(i + 1, host->ui->presetSummary[i], highlighted, host);
    // The effect-name lines sit 3 columns to the right of the title line.
    for (size_t r = 0; r < rows.size(); r++) drawScreenRow(s, top + static_cast<int>(r), left + (r ? 3 : 0), rows[r]);
    // This overwrites inputLine on every draw, which is why callers keep typed text aside and put
    // it back.
    if (highlighted) offerDescription(host);
  }
}

}  // namespace

// There is always at least one column, even on a terminal narrower than 40.
int presetCellColumns(int cols) { return std::max(cols / kCellWidth, 1); }

// Three rows are left outside the cells: 24 lines give (24 - 3) / 5 = 4 cell rows, and there is
// never less than one.
int presetCellRowsShown(int lines) { return std::max((lines - 3) / kCellHeight, 1); }

std::vector<screenRow> presetCellRows(int slot, const presetSlotSummary& summary, bool highlighted,
                                      const effectHost* host) {
  std::vector<screenRow> rows;
  char label[16];
  std::snprintf(label, sizeof label, "%d: ", slot);
  // Keeps the title inside 38 characters: the label "10: " has 4 characters, which leaves 34 for
  // the description.
  const size_t room = kCellWidth - 2 - std::strlen(label);
  const std::string text = summary.used ? summary.description.substr(0, room) : "<empty>";
  screenRow first;
  first.add(label + text, (highlighted ? host->ui->colorAttr[colorPrompt] : kAttrPlain) | kAttrBold);
  // clearRest is false so a row does not wipe the cell to its right.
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
  // The cursor is clamped first, because scrollToCursor divides it into a cell row.
  host->ui->presetCursor = std::clamp(host->ui->presetCursor, 0, kSlots - 1);
  const bool scrolled = scrollToCursor(host, columns, shown);
  // With cursorMoved 0 the files are read again; 1 means only the cursor moved, so the summaries
  // already held are used.
  if (!cursorMoved) readSummaries(host);
  // The screen is erased and the header drawn on a full draw or after a scroll; a plain cursor
  // move draws the cells over the ones already there.
  if (cursorMoved != 1 || scrolled) {
    s.erase();
    char header[64];
    std::snprintf(header, sizeof header, "Preset bank %c (F11-F12 to change bank):", bankLetter(host));
    drawScreenRow(s, 0, 0, barRow(header, s.cols() - 1, host->ui->colorAttr[colorStatus]));
  }
  drawCells(host, columns, shown);
  const char* footer = load ? "Load: F1-F10, enter. Delete: Del. Change description: R"
                            : "Save: F1-F10, enter. Ctrl+T toggles state saving";
  drawScreenRow(s, s.lines() - 1, 0, barRow(footer, s.cols() - 1, host->ui->colorAttr[colorKeys]));
  const std::string prompt = presetPromptText(host, load);
  drawPromptRow(host, prompt);
  // The column where the typed text is echoed after the prompt.
  host->ui->presetPromptColumn = static_cast<int>(prompt.size());
  s.parkCursor();
}

void openPresetBank(effectHost* host, int load) {
  footboardShow(bankLetter(host));
  host->ui->inputLine[0] = 0;
  host->statusText[0] = 0;
  // When the bank is the one last used, the screen opens on the last slot; otherwise presetCursor
  // keeps whatever value it had.
  if (host->currentBank == host->lastPresetBank && host->lastPresetSlot > 0)
    host->ui->presetCursor = std::min(host->lastPresetSlot - 1, kSlots - 1);
  host->uiMode = load ? modePresetLoad : modePresetSave;
  drawPresetBank(host, 0, load);
}

namespace {

constexpr size_t kDescriptionMax = 255;
constexpr size_t kMaxNames = 4;

// The effect's file name: the part of its line after the last ":" or "/".
std::string effectFileName(const std::string& line) {
  // For example, "fx/delay/echo" gives "echo"; a line with no separator is returned whole.
  const size_t cut = line.find_last_of(":/");
  return cut == std::string::npos ? line : line.substr(cut + 1);
}

}  // namespace

presetSlotSummary readPresetSlotSummary(const std::string& path) {
  presetSlotSummary summary;
  // An empty path, or a file that cannot be opened, leaves the slot shown as unused.
  if (path.empty()) return summary;
  fileHandle file = openRegularFile(path);
  if (!file) return summary;
  summary.used = true;

  std::string line;
  bool pending = false;
  const bool gotFirst = readPresetLine(file.get(), &line);
  // A first line starting with '#' is the description, up to 255 characters after the '#'.
  if (gotFirst && !line.empty() && line[0] == '#') {
    summary.description = line.substr(1, kDescriptionMax);
  } else {
    summary.description = "unnamed";
    // pending means line already holds an effect line that has not been read into names yet.
    pending = gotFirst;  // the first line is already the first effect line
  }
  // Effect lines and slider lines alternate, so every pass after the first skips the previous
  // effect's slider line; at most 4 names are kept.
  while (summary.names.size() < kMaxNames) {
    if (!summary.names.empty()) {
      std::string values;  // the previous effect's slider line
      if (!readPresetLine(file.get(), &values)) break;
    }
    if (!pending && !readPresetLine(file.get(), &line)) break;
    pending = false;
    summary.names.push_back(effectFileName(line));
  }
  if (summary.names.size() == kMaxNames) {
    std::string after;
    if (readPresetLine(file.get(), &after) && !after.empty()) summary.names.back() = "...";
  }
  return summary;
}

namespace {

// The footboard shows the bank, or "-" while its buttons fire triggers.
void showBankOrTrigger(effectHost* host) { footboardShow(host->footTriggerMode ? '-' : bankLetter(host)); }

void cancel(effectHost* host, int load) {
  // Esc leaves the bank screen with a status message and draws the whole main screen again.
  std::snprintf(host->statusText, sizeof host->statusText, "%s", load ? "Load preset canceled" : "Save preset canceled");
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
  showBankOrTrigger(host);
}

// Up, Down, Page Up, Page Down, Left, Right, Home and End; true when the
// cells must be drawn again.
bool moveCursor(effectHost* host, int key) {
  terminalScreen& s = *host->ui->screen;
  const int c = presetCellColumns(s.cols());
  // A page step is one screen of cells, the column count times the cell rows shown.
  return moveGridCursor(key, host->ui->presetCursor, kSlots, c, c * presetCellRowsShown(s.lines()));
}

// F11 and F12: the banks do not wrap round here, unlike on the main screen.
void changeBank(effectHost* host, int delta, int load) {
  // Clamped to 0..25, so F11 on bank A and F12 on bank Z do nothing.
  host->currentBank = std::clamp(host->currentBank + delta, 0, 25);
  footboardShow(bankLetter(host));
  drawPresetBank(host, 0, load);
}

void askRemove(effectHost* host, int load) {
  // Del on an empty slot does nothing.
  if (!host->ui->presetSummary[host->ui->presetCursor].used) return;
  char question[64];
  std::snprintf(question, sizeof question, "Remove preset in bank %c, slot %d (y/N)? ", bankLetter(host),
                host->ui->presetCursor + 1);
  drawPromptRow(host, question);
  host->uiMode = load ? modeRemovePresetFromLoad : modeRemovePresetFromSave;
}

void toggleStateSaving(effectHost* host) {
  const std::string typed = host->ui->inputLine;
  // The redraw that follows overwrites inputLine, so the typed text is kept and restored; as it
  // passes cursorMoved 1, the files are not read again.
  host->ui->saveStateWithPreset = host->ui->saveStateWithPreset ? 0 : 1;
  drawPresetBank(host, 1, 0);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
}

void handleKey(effectHost* host, int key, int load) {
  if (isEnterKey(key)) {
    usePresetSlot(host, host->ui->presetCursor + 1, load);
  } else if (key >= functionKey(1) && key <= functionKey(10)) {
    // F1..F10 pick slots 1..10 directly, whatever the cursor is on.
    usePresetSlot(host, key - functionKey(1) + 1, load);
  } else if (key == ctrlKey('L')) {
    drawPresetBank(host, 0, load);
    host->ui->screen->repaint();
  } else if (key == ctrlKey('T')) {
    if (!load) toggleStateSaving(host);
  } else if (key == keyEsc) {
    cancel(host, load);
  } else if (key == functionKey(11) || key == functionKey(12)) {
    changeBank(host, key == functionKey(11) ? -1 : 1, load);
  } else if (key == keyDelete) {
    askRemove(host, load);
  } else if (moveCursor(host, key)) {
    drawPresetBank(host, 1, load);
  } else if (load) {
    if ((key == 'r' || key == 'R') && host->ui->presetSummary[host->ui->presetCursor].used) startRenamePreset(host);
  } else {
    typeIntoLine(host, key);
  }
}

}  // namespace

void usePresetSlot(effectHost* host, int n, int load) {
  const int bank = host->currentBank;
  if (load) {
    presetLoad(host, bank, n);
    host->uiMode = modeMain;
    drawMainScreen(host, nullptr, screenRedraw::whole);
    scrollToSelection(host, 3);
    // n % 10 makes slot 10 show as '0' on the one-digit footboard.
    footboardShow('0' + n % 10);
    // One second of audio in bytes, channels times bytes per sample times sample rate: 2 x 2 x
    // 48000 gives 192000.
    host->footDisplayCountdown = host->nch * (host->bps / 8) * host->srate;
    saveLastPreset(host, bank, n);
    return;
  }
  const bool saved = presetSave(host, bank, n, host->ui->saveStateWithPreset, host->ui->inputLine);
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
  showBankOrTrigger(host);
  // A preset that could not be written must not be what the next start
  // brings back.
  if (saved) saveLastPreset(host, bank, n);
}

void redrawPresetBankScreen(effectHost* host) {
  const int load = host->uiMode == modePresetLoad;
  const std::string typed = host->ui->inputLine;
  drawPresetBank(host, 0, load);
  // Only the save screen has typed text to keep and echo; the load screen has no input.
  if (!load) {
    std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
    drawPromptEcho(host, host->ui->presetPromptColumn, host->ui->inputLine);
  }
}

void handlePresetBankKey(effectHost* host, int key) {
  const int load = host->uiMode == modePresetLoad;
  handleKey(host, key, load);
  // After Enter or Esc the mode has changed, so no echo is drawn over the main screen.
  if (host->uiMode == modePresetSave) drawPromptEcho(host, host->ui->presetPromptColumn, host->ui->inputLine);
}

namespace {

constexpr int kBanks = 26;

int oneSecondOfAudio(const effectHost* host) { return host->nch * (host->bps / 8) * host->srate; }

}  // namespace

void loadPresetSlot(effectHost* host, int n) {
  // Unlike usePresetSlot, this resets the selection and the scroll to the top before loading.
  host->selectedEffect = 0;
  host->ui->firstVisible = 0;
  presetLoad(host, host->currentBank, n);
  drawMainScreen(host, nullptr, screenRedraw::whole);
  scrollToSelection(host, 3);
  footboardShow('0' + n % 10);
  host->footDisplayCountdown = oneSecondOfAudio(host);
  saveLastPreset(host, host->currentBank, n);
}

void stepPresetBank(effectHost* host, int delta) {
  // The double modulo keeps negative steps in range: bank 0 with delta -1 gives (-1 % 26 + 26) %
  // 26 = 25, bank Z.
  selectPresetBank(host, ((host->currentBank + delta) % kBanks + kBanks) % kBanks);
}

void selectPresetBank(effectHost* host, int bank) {
  host->currentBank = bank;
  // Row 0 is the status line on the main screen and in the scope view only.
  if (isMainScreenMode(host->uiMode) || host->uiMode == modeScope) drawStatusLine(host);
  footboardShow('A' + host->currentBank);
  // The countdown is set only in trigger mode; otherwise it is cleared to 0.
  host->footDisplayCountdown = host->footTriggerMode ? oneSecondOfAudio(host) : 0;
}

namespace {

std::string promptText(const effectHost* host) {
  char text[64];
  std::snprintf(text, sizeof text, "Enter new preset description for %c%d: ", 'A' + host->currentBank,
                host->ui->presetCursor + 1);
  return text;
}

void drawRenamePrompt(effectHost* host) { drawPromptRow(host, promptText(host) + host->ui->inputLine); }

void backToLoadScreen(effectHost* host) {
  host->uiMode = modePresetLoad;
  drawPresetBank(host, 0, 1);
}

}  // namespace

bool renamePresetFile(const std::string& path, const std::string& description) {
  std::string rest;
  {
    // The inner scope closes the input file before durableFile writes to the same path.
    fileHandle in = openRegularFile(path);
    if (!in) return false;
    char piece[1024];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, in.get())) > 0) rest.append(piece, n);
    // A read error gives up before anything is written, so the file stays as it was.
    if (std::ferror(in.get())) return false;
  }
  // The old description line goes; a first line that is an effect line stays.
  if (!rest.empty() && rest[0] == '#') {
    const size_t end = rest.find('\n');
    // A description line without a newline erases the whole content, leaving only the new
    // description.
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  }
  durableFile out(path);
  if (!out.stream()) return false;
  std::fprintf(out.stream(), "#%s\n", description.c_str());
  std::fwrite(rest.data(), 1, rest.size(), out.stream());
  return out.commit();
}

void startRenamePreset(effectHost* host) {
  const presetSlotSummary& s = host->ui->presetSummary[host->ui->presetCursor];
  // The "unnamed" placeholder starts the edit empty instead of offering that word.
  const std::string start = s.description == "unnamed" ? std::string() : s.description.substr(0, kInputMax);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", start.c_str());
  drawRenamePrompt(host);
  host->uiMode = modeRenamePreset;
}

void drawRenamePresetScreen(effectHost* host) {
  // The cells offer the old description; what is being typed stays.
  const std::string typed = host->ui->inputLine;
  drawPresetBank(host, 0, 1);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
  drawRenamePrompt(host);
}

void handleRenamePresetKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    // The description is a line of the preset file.
    if (hasControlCharacter(host->ui->inputLine)) {
      drawPromptRow(host, kControlCharacterNameMessage);
      host->ui->inputLine[0] = 0;
      return;
    }
    // Whether or not the write worked, the load screen is shown; its full draw reads the files
    // again, so the cell shows what the file now holds.
    renamePresetFile(presetFilePath(host, host->currentBank, host->ui->presetCursor + 1), host->ui->inputLine);
    backToLoadScreen(host);
    return;
  }
  if (key == ctrlKey('L')) {
    drawRenamePresetScreen(host);
    host->ui->screen->repaint();
  } else if (key == keyEsc) {
    backToLoadScreen(host);
    return;
  } else {
    typeIntoLine(host, key);
  }
  // Enter and Esc return earlier, so only Ctrl+L and typed keys reach this echo.
  drawPromptEcho(host, static_cast<int>(promptText(host).size()), host->ui->inputLine);
}

namespace {

// The preset itself and its state files; a file the user keeps beside them
// under another name ("01.bak") is not the preset's.
bool belongsToSlot(const char* name, const char* slotName) {
  // Compares the first two characters without case: "01" and "01_x" belong to slot 1, but "01.bak"
  // and "010" do not.
  if (strncasecmp(name, slotName, 2) != 0) return false;
  return name[2] == 0 || name[2] == '_';
}

void drawQuestion(effectHost* host) {
  char question[64];
  std::snprintf(question, sizeof question, "Remove preset in bank %c, slot %d (y/N)? ", 'A' + host->currentBank,
                host->ui->presetCursor + 1);
  drawPromptRow(host, question);
}

}  // namespace

void removePresetFiles(const std::string& bankDir, int slot) {
  char slotName[16];
  // Two digits, so slot 10 is "10" and slot 1 is "01".
  std::snprintf(slotName, sizeof slotName, "%02d", slot);
  DIR* dir = opendir(bankDir.c_str());
  if (!dir) return;
  // Names are collected first and removed only after closedir, so the directory is not changed
  // while it is being read.
  std::vector<std::string> doomed;
  while (const dirent* entry = readdir(dir))
    if (belongsToSlot(entry->d_name, slotName)) doomed.push_back(entry->d_name);
  closedir(dir);
  // A file that cannot be removed is skipped without a message.
  for (const std::string& name : doomed) unlink((bankDir + "/" + name).c_str());
}

void drawRemovePresetScreen(effectHost* host) {
  drawPresetBank(host, 0, host->uiMode == modeRemovePresetFromLoad);
  drawQuestion(host);
}

void handleRemovePresetKey(effectHost* host, int key) {
  const int load = host->uiMode == modeRemovePresetFromLoad;
  if (key == ctrlKey('L')) {
    drawRemovePresetScreen(host);
    host->ui->screen->repaint();
    return;
  }
  const int answer = yesNoAnswer(key);
  // Keys that answer neither yes nor no are ignored and the question stays up.
  if (answer < 0) return;
  if (answer == 1) removePresetFiles(presetBankDir(host, host->currentBank), host->ui->presetCursor + 1);
  // Either answer goes back to the bank screen the question came from, and its full draw reads the
  // slots again.
  host->uiMode = load ? modePresetLoad : modePresetSave;
  drawPresetBank(host, 0, load);
}
