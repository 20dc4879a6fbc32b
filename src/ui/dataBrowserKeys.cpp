#include "ui/dataBrowserKeys.h"

#include <cstring>

#include "editor/dataEditing.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "ui/browseList.h"
#include "ui/dataBrowser.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiMode.h"

namespace {

void backToMain(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
}

void navigate(effectHost* host) {
  host->dataBrowsePath = navigateBrowsePath(host->dataBrowsePath, host->inputLine);
  host->dataBrowseCursor = 0;
  browseDataFiles(host, 0);
}

// Makes the named file the slider's current file. The slider reads its
// directory again first, so a file added since its last listing, or a
// slider that has never listed its directory, finds the file named.
void selectDataFile(effectHost* host) {
  effectInstance* fx = nullptr;
  int k = 0;
  if (sliderDef* s = selectedFileSlider(host, &fx, &k)) {
    s->listState = 1;
    s->pendingSelection = host->dataBrowsePath + host->inputLine;
    s->hasPendingSelection = true;
    applySliderChange(fx, 1 << k);
    s->pendingSelection.clear();
    s->hasPendingSelection = false;
  }
  backToMain(host);
}

// Opens a text data file in the built-in editor: Ctrl+E on a name, or
// Enter on "+name" for a new file holding the slider's template. A file
// that cannot be opened leaves the browser as it is.
void editDataFile(effectHost* host, const std::string& name, bool create) {
  const sliderDef* s = selectedFileSlider(host);
  if (!s || name.empty() || (create && s->templateText.empty())) return;
  startDataEditing(host, dataTextFilePath(host, name), create ? &s->templateText : nullptr);
}

void askRemove(effectHost* host) {
  const char* line = host->inputLine;
  const size_t n = std::strlen(line);
  if (n == 0 || line[0] == '+' || line[n - 1] == '/') return;
  drawPromptRow(host, "Remove file (y/N)? ");
  host->uiMode = modeRemoveDataFile;
}

void echo(effectHost* host) { echoBrowseInput(host, host->dataPromptColumn); }

void enter(effectHost* host) {
  const std::string line = host->inputLine;
  if (!line.empty() && line.back() == '/') navigate(host);
  else if (line.size() > 1 && line[0] == '+') editDataFile(host, line.substr(1), true);
  else if (!line.empty()) selectDataFile(host);
  else backToMain(host);
}

}  // namespace

std::string dataTextFilePath(const effectHost* host, const std::string& name) {
  std::string path = host->dataDir + "/";
  if (const sliderDef* s = selectedFileSlider(host)) path += s->fileDir;
  return path + host->dataBrowsePath + name + ".txt";
}

void handleDataBrowserKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    enter(host);
    return;
  }
  switch (key) {
    case ctrlKey('E'):
      editDataFile(host, host->inputLine, false);
      return;
    case ctrlKey('D'):
    case keyDelete:
      askRemove(host);
      return;
    case ctrlKey('L'):
      browseDataFiles(host, 0);
      host->screen->repaint();
      return;
    case ctrlKey('N'):
    case '+':
    case keyInsert:
      std::strcpy(host->inputLine, "+");
      host->dataInputPrefilled = 0;
      echo(host);
      return;
    case keyEsc:
      backToMain(host);
      return;
    default:
      break;
  }
  terminalScreen& s = *host->screen;
  if (moveBrowseCursor(key, host->dataBrowseCursor, static_cast<int>(host->dataBrowseList.size()), s.cols(),
                       s.lines())) {
    browseDataFiles(host, 1);
    return;
  }
  if (typeIntoBrowser(host, key, &host->dataInputPrefilled, false)) echo(host);
}
