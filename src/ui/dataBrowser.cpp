/*
 * Runs the data-file browser of a file slider. browseDataFiles reads the slider's directory and
 * draws it through drawBrowser. handleDataBrowserKey turns keys into navigation, selection,
 * editing or the remove question, which handleRemoveDataFileKey then answers. State lives in
 * host->ui: dataBrowsePath (empty or ending in '/'), the list, the cursor, the top row and the
 * prefilled flag, while inputLine holds the highlighted or typed name. The slider is looked up
 * again through selectedFileSlider on each call.
 */
#include "ui/dataBrowser.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "editor/dataEditing.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/uiMode.h"
#include "effects/updateSliders.h"
#include "ui/browseList.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// At least one character must come before the four-character extension, so a bare ".wav" is
// refused.
bool isDataFileName(const std::string& name) {
  if (name.size() < 5) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return strcasecmp(ext, ".txt") == 0 || strcasecmp(ext, ".ogg") == 0 || strcasecmp(ext, ".raw") == 0 ||
         strcasecmp(ext, ".wav") == 0;
}

// Directory entries begin with '/', so "/notes.txt" is a sub-directory and not a text file.
bool isTextFile(const std::string& entry) {
  return !isDirectoryEntry(entry) && entry.size() >= 4 && strcasecmp(entry.c_str() + entry.size() - 4, ".txt") == 0;
}

// Ctrl+E is offered only when the cursor is on a .txt entry, and Ctrl+N only when the slider has a
// template to fill a new file with.
std::string dataFooter(const effectHost* host) {
  const sliderDef* slider = selectedFileSlider(host);
  const bool canCreate = slider && !slider->templateText.empty();
  const std::vector<std::string>& list = host->ui->dataBrowseList;
  const int cursor = host->ui->dataBrowseCursor;
  const bool onText = cursor >= 0 && cursor < static_cast<int>(list.size()) && isTextFile(list[cursor]);
  if (onText)
    return canCreate ? "Ctrl+E to edit data file, Ctrl+N or Insert to create new data file" : "Ctrl+E to edit data file";
  return canCreate ? "Ctrl+N or Insert to create new data file" : "";
}

std::string dataLabel(const effectHost* host) {
  // A trailing '/' in the prompt means Enter will navigate; otherwise the slider's description
  // names what is being picked.
  const size_t n = std::strlen(host->ui->inputLine);
  if (n > 0 && host->ui->inputLine[n - 1] == '/') return "Navigate to: ";
  const sliderDef* slider = selectedFileSlider(host);
  if (slider && !slider->description.empty()) return slider->description + ": ";
  return "Select: ";
}

}  // namespace

sliderDef* selectedFileSlider(const effectHost* host, effectInstance** fx, int* index) {
  effectInstance* effect = queueAt(host, host->selectedEffect);
  // A slider index outside 0..7 counts as no slider selected.
  if (!effect || effect->selectedSlider < 0 || effect->selectedSlider > 7) return nullptr;
  sliderDef& s = effect->sliders[effect->selectedSlider];
  if (!s.isFileSlider) return nullptr;
  if (fx) *fx = effect;
  if (index) *index = effect->selectedSlider;
  return &s;
}

std::string dataBrowseDirectory(const effectHost* host) {
  std::string dir = host->dataDir;
  // Example: dataDir "/d", fileDir "samples" and path "drums/" give "/d/samples/drums/".
  if (const sliderDef* s = selectedFileSlider(host)) dir += "/" + s->fileDir;
  if (!host->ui->dataBrowsePath.empty()) dir += "/" + host->ui->dataBrowsePath;
  return dir;
}

void browseDataFiles(effectHost* host, int cursorMoved, const std::string& preselect) {
  std::vector<std::string>& list = host->ui->dataBrowseList;
  // A redraw after a cursor move keeps the list. Any other draw reads the directory again, adding
  // "/.." only below the slider's own directory.
  if (!cursorMoved) {
    list.clear();
    if (!host->ui->dataBrowsePath.empty()) list.push_back("/..");
    listBrowseDirectory(dataBrowseDirectory(host), isDataFileName, list);
    sortBrowseList(list);
  }
  // An unmatched preselect leaves the cursor where it was.
  if (!preselect.empty()) {
    const int at = matchSelection(list, preselect);
    if (at >= 0) host->ui->dataBrowseCursor = at;
  }
  std::string header = "Browsing: ";
  if (const sliderDef* s = selectedFileSlider(host)) header += "/" + s->fileDir;
  header += host->ui->dataBrowsePath;
  const browseView view{&list, &host->ui->dataBrowseCursor, &host->ui->dataBrowseTop, &host->ui->dataPromptColumn,
                        &host->ui->dataInputPrefilled, true, header, dataFooter, dataLabel};
  drawBrowser(host, view, cursorMoved);
}

void openDataBrowser(effectHost* host) {
  std::string preselect;
  if (const sliderDef* s = selectedFileSlider(host)) {
    // A currentFile out of range leaves nothing to highlight, and the browser opens at the saved
    // path.
    if (s->currentFile >= 0 && s->currentFile < static_cast<int>(s->fileList.size())) {
      std::string name = s->fileList[s->currentFile];
      // Backslashes become slashes, so either separator splits directory from name:
      // "kits\kick.wav" opens in "kits/" with "kick.wav" highlighted.
      for (char& c : name)
        if (c == '\\') c = '/';
      const size_t cut = name.find_last_of("/\\");
      // A name from a hand-edited preset must not lead the browser out of
      // the slider's directory.
      host->ui->dataBrowsePath = cut == std::string::npos ? std::string() : navigateBrowsePath("", name.substr(0, cut + 1));
      preselect = cut == std::string::npos ? name : name.substr(cut + 1);
    }
  }
  host->uiMode = modeDataBrowser;
  browseDataFiles(host, 0, preselect);
}

namespace {

void backToMain(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

void navigate(effectHost* host) {
  // The cursor goes back to the first entry, since the old index means nothing in the new
  // directory.
  host->ui->dataBrowsePath = navigateBrowsePath(host->ui->dataBrowsePath, host->ui->inputLine);
  host->ui->dataBrowseCursor = 0;
  browseDataFiles(host, 0);
}

// Makes the named file the slider's current file. The slider reads its
// directory again first, so a file added since its last listing, or a
// slider that has never listed its directory, finds the file named.
void selectDataFile(effectHost* host) {
  effectInstance* fx = nullptr;
  int k = 0;
  if (sliderDef* s = selectedFileSlider(host, &fx, &k)) {
    s->listState = listReadAtNextChange;
    // The name is relative to the slider's directory and comes without its extension: path
    // "drums/" and prompt "kick" give "drums/kick".
    s->pendingSelection = host->ui->dataBrowsePath + host->ui->inputLine;
    s->hasPendingSelection = true;
    // The pending selection is set only around this call, with the slider's bit 1 << k (slider 3
    // gives 8), and is cleared afterwards so no later change sees it.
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
  const char* line = host->ui->inputLine;
  const size_t n = std::strlen(line);
  // Nothing can be removed for an empty prompt, a "+name" create request or a directory name
  // ending in '/'.
  if (n == 0 || line[0] == '+' || line[n - 1] == '/') return;
  drawPromptRow(host, "Remove file (y/N)? ");
  host->uiMode = modeRemoveDataFile;
}

void echo(effectHost* host) { echoBrowseInput(host, host->ui->dataPromptColumn); }

void enter(effectHost* host) {
  const std::string line = host->ui->inputLine;
  // The order decides the case. A trailing '/' navigates even after a '+'. A lone "+" is not a
  // create request and goes to selection as a name. An empty prompt just returns.
  if (!line.empty() && line.back() == '/') navigate(host);
  else if (line.size() > 1 && line[0] == '+') editDataFile(host, line.substr(1), true);
  else if (!line.empty()) selectDataFile(host);
  else backToMain(host);
}

}  // namespace

std::string dataTextFilePath(const effectHost* host, const std::string& name) {
  std::string path = host->dataDir + "/";
  if (const sliderDef* s = selectedFileSlider(host)) path += s->fileDir;
  // The name comes as the browser shows it, without extension: path "drums/" and name "notes" end
  // in "drums/notes.txt".
  return path + host->ui->dataBrowsePath + name + ".txt";
}

void handleDataBrowserKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    enter(host);
    return;
  }
  switch (key) {
    case ctrlKey('E'):
      editDataFile(host, host->ui->inputLine, false);
      return;
    case ctrlKey('D'):
    case keyDelete:
      askRemove(host);
      return;
    case ctrlKey('L'):
      // Ctrl+L reads and draws the browser again, then repaints the whole terminal.
      browseDataFiles(host, 0);
      host->ui->screen->repaint();
      return;
    case ctrlKey('N'):
    case '+':
    case keyInsert:
      // The prompt becomes "+" with prefilled cleared, so typed characters extend it into a create
      // request instead of replacing it.
      std::strcpy(host->ui->inputLine, "+");
      host->ui->dataInputPrefilled = 0;
      echo(host);
      return;
    case keyEsc:
      backToMain(host);
      return;
    default:
      break;
  }
  terminalScreen& s = *host->ui->screen;
  // Keys not handled above go first to cursor movement, which redraws without reading the
  // directory, and then to typing.
  if (moveBrowseCursor(key, host->ui->dataBrowseCursor, static_cast<int>(host->ui->dataBrowseList.size()), s.cols(),
                       s.lines())) {
    browseDataFiles(host, 1);
    return;
  }
  if (typeIntoBrowser(host, key, &host->ui->dataInputPrefilled, false)) echo(host);
}

namespace {

bool names(const std::string& entry, const std::string& typed) {
  // A file entry matches by its full name or by its shown name without extension; directories
  // never match.
  return !isDirectoryEntry(entry) && (entry == typed || browseEntryInput(entry, true) == typed);
}

// Removes the entry at index; false when the file system refused.
bool removeEntry(effectHost* host, int index, std::string* preselect) {
  const std::vector<std::string>& list = host->ui->dataBrowseList;
  sliderDef* slider = selectedFileSlider(host);
  std::string path = host->dataDir + "/";
  if (slider) path += slider->fileDir;
  path += host->ui->dataBrowsePath + list[index];
  // When unlink fails, the list and preselect stay untouched.
  if (unlink(path.c_str()) != 0) return false;
  if (slider) slider->listState = listReadAtNextChange;  // its directory changed
  // The entry above is highlighted next, or the one below when the first entry goes: removing
  // index 0 of ["a","b"] preselects "b". With one entry left, nothing is preselected.
  if (list.size() >= 2) *preselect = index == 0 ? list[1] : list[index - 1];
  return true;
}

}  // namespace

void drawRemoveDataFileScreen(effectHost* host) {
  // browseDataFiles overwrites inputLine with the highlighted entry, so the typed name is saved
  // and put back before the question is drawn.
  const std::string typed = host->ui->inputLine;
  browseDataFiles(host, 0);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
  drawPromptRow(host, "Remove file (y/N)? ");
}

int dataEntryToRemove(const std::vector<std::string>& list, int cursor, const std::string& typed) {
  // The highlighted entry is tried first, so when two files share a shown name, the one under the
  // cursor is chosen over an earlier match.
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
  // Keys that are neither a yes nor a no are ignored, and the question stays.
  if (answer < 0) return;
  std::string preselect;
  if (answer == 1) {
    const int index = dataEntryToRemove(host->ui->dataBrowseList, host->ui->dataBrowseCursor, host->ui->inputLine);
    // A name matching no entry removes nothing, and the browser is simply drawn again.
    if (index >= 0 && !removeEntry(host, index, &preselect)) {
      // On failure the mode returns to the browser, but only the prompt row changes, so the error
      // stays visible until the next draw.
      drawPromptRow(host, "Error removing file (if it is active it may not be deletable)!");
      host->uiMode = modeDataBrowser;
      return;
    }
    host->ui->inputLine[0] = 0;
  }
  host->uiMode = modeDataBrowser;
  browseDataFiles(host, 0, preselect);
}
