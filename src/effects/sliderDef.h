// One slider of an effect: its description, range, knob, value names and,
// for a file slider, the data directory listing it selects from.
#pragma once

#include <string>
#include <vector>

// Where a file slider's listing of its directory stands.
enum fileListState : int {
  listUnread = 0,            // never read
  listReadAtNextChange = 1,  // the slider's next change reads the directory
  listRead = 2,
};

struct sliderDef {
  std::string description;      // empty: the slider is not defined
  double* variable = nullptr;   // the effect's slider1..slider8 cell
  double min = 0, max = 0;
  double stepRange = 0;         // increment x 100, or max - min
  int knob = 0;                 // footboard knob, 0 for none
  int screenCol = 0, screenRow = 0;
  std::vector<std::string> valueNames;
  int isFileSlider = 0;
  std::string pendingSelection; // empty: none
  bool hasPendingSelection = false;
  int currentFile = -1;         // index into fileList, -1 for none
  std::string fileDir;          // relative to dataDir, ends in "/"
  fileListState listState = listUnread;
  std::vector<std::string> fileList;
  std::string templateText;
  int fileToggle = 0;
};
