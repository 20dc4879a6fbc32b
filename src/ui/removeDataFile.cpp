/*
 * Asks before removing a file from the data browser and removes it on a yes. dataEntryToRemove
 * chooses the entry from the browser list, the cursor and inputLine. removeEntry unlinks it, flags
 * the slider's listing and picks a neighbour to highlight. browseDataFiles then redraws the
 * browser in modeDataBrowser.
 */
#include "ui/removeDataFile.h"

#include <unistd.h>

#include <cstdio>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "ui/browseList.h"
#include "ui/dataBrowser.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

bool names(const std::string& entry, const std::string& typed) {
  return !isDirectoryEntry(entry) && (entry == typed || browseEntryInput(entry, true) == typed);
}

// Removes the entry at index; false when the file system refused.
bool removeEntry(effectHost* host, int index, std::string* preselect) {
  const std::vector<std::string>& list = host->ui->dataBrowseList;
  sliderDef* slider = selectedFileSlider(host);
  // The path is dataDir, then the selected file slider's fileDir when there is one, then the
  // browsed subpath and the entry.
  std::string path = host->dataDir + "/";
  if (slider) path += slider->fileDir;
  path += host->ui->dataBrowsePath + list[index];
  if (unlink(path.c_str()) != 0) return false;
  if (slider) slider->listState = 1;  // its directory changed
  // The entry above becomes the highlight, or the second entry when the first is removed; a
  // one-entry list leaves preselect empty.
  if (list.size() >= 2) *preselect = index == 0 ? list[1] : list[index - 1];
  return true;
}

}  // namespace

void drawRemoveDataFileScreen(effectHost* host) {
  // Copied before browseDataFiles and written back after it, since the question concerns the typed
  // name.
  const std::string typed = host->ui->inputLine;
  browseDataFiles(host, 0);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
  drawPromptRow(host, "Remove file (y/N)? ");
}

int dataEntryToRemove(const std::vector<std::string>& list, int cursor, const std::string& typed) {
  // The highlighted entry wins over an earlier entry with the same name.
  if (cursor >= 0 && cursor < static_cast<int>(list.size()) && names(list[cursor], typed)) return cursor;
  for (size_t i = 0; i < list.size(); i++)
    if (names(list[i], typed)) return static_cast<int>(i);
  return -1;
}

void handleRemoveDataFileKey(effectHost* host, int key) {
  if (key == ctrlKey('L')) {
    drawPromptRow(host, "Remove file (y/N)? ");
    host->ui->screen->repaint();
    return;
  }
  const int answer = yesNoAnswer(key);
  // Keys that are neither yes nor no leave the question up.
  if (answer < 0) return;
  std::string preselect;
  if (answer == 1) {
    const int index = dataEntryToRemove(host->ui->dataBrowseList, host->ui->dataBrowseCursor, host->ui->inputLine);
    // When no entry matches, nothing is removed, yet the typed text is still cleared.
    if (index >= 0 && !removeEntry(host, index, &preselect)) {
      // The error stays on the prompt row because the mode returns to the browser without the list
      // being redrawn.
      drawPromptRow(host, "Error removing file (if it is active it may not be deletable)!");
      host->uiMode = modeDataBrowser;
      return;
    }
    host->ui->inputLine[0] = 0;
  }
  host->uiMode = modeDataBrowser;
  browseDataFiles(host, 0, preselect);
}
