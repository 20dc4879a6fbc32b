// What only the interface keeps of the program: the browsers, the preset
// bank screen, the main screen's layout, the prompt and input texts, the
// colours, the open editor and the terminal. The host points to it while
// the interface is up; the audio path never reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/presetBank.h"
#include "ui/uiAttr.h"

struct effectEditor;
struct effectHost;
class terminalScreen;

struct uiState {
  // Text lines of the interface.
  char inputLine[120] = {};
  char titleText[512] = {};
  char promptText[256] = {};

  // Add-effect browser.
  std::string effectBrowsePath;
  int promptColumn = 0;
  std::vector<std::string> effectBrowseList;
  int effectBrowseStamp = 0;
  int effectBrowseCursor = 0;
  int inputPrefilled = 0;
  int effectBrowseTop = 0;

  // Data file browser.
  std::string dataBrowsePath;
  int dataPromptColumn = 0;
  std::vector<std::string> dataBrowseList;
  int dataBrowseCursor = 0;
  int dataInputPrefilled = 0;
  int dataBrowseTop = 0;

  // Preset bank screen.
  std::array<presetSlotSummary, 10> presetSummary;  // the ten slots of the bank shown
  int presetCursor = 0;
  int presetTop = 0;
  int presetPromptColumn = 0;
  int saveStateWithPreset = 1;

  // Main screen layout.
  int sliderColumn = 0;
  int firstVisible = 0;
  int lastVisible = 0;
  int lastDrawn = 0;
  int valueRow = 0, valueCol = 0;

  // Figures on screen, redrawn when they change.
  int shownOverruns = -1, shownUnderruns = -1;
  std::string shownLoadTexts;        // the processor load figures on screen
  std::int64_t loadTextsCheckedMs = 0;
  int refreshDivider = 0;

  effectEditor* editor = nullptr;    // owned; open while an effect or data file is edited
  std::array<uiAttr, 8> colorAttr{};  // indexed by colorRole: the colour pairs, or standout without colour
  terminalScreen* screen = nullptr;   // the terminal while the interface is up

  uiState() = default;
  uiState(const uiState&) = delete;
  uiState& operator=(const uiState&) = delete;
  ~uiState();
};

// Gives the host a fresh interface record; nothing when it has one.
void uiStateOpen(effectHost* host);
// Frees the host's interface record with its editor; nothing without one.
void uiStateClose(effectHost* host);
