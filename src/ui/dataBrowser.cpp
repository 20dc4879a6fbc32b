#include "ui/dataBrowser.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/updateSliders.h"
#include "ui/browseList.h"
#include "ui/uiMode.h"

namespace {

bool isDataFileName(const std::string& name) {
  if (name.size() < 5) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return strcasecmp(ext, ".txt") == 0 || strcasecmp(ext, ".ogg") == 0 || strcasecmp(ext, ".raw") == 0 ||
         strcasecmp(ext, ".wav") == 0;
}

bool isTextFile(const std::string& entry) {
  return !isDirectoryEntry(entry) && entry.size() >= 4 && strcasecmp(entry.c_str() + entry.size() - 4, ".txt") == 0;
}

std::string dataFooter(const effectHost* host) {
  const sliderDef* slider = selectedFileSlider(host);
  const bool canCreate = slider && !slider->templateText.empty();
  const std::vector<std::string>& list = host->dataBrowseList;
  const int cursor = host->dataBrowseCursor;
  const bool onText = cursor >= 0 && cursor < static_cast<int>(list.size()) && isTextFile(list[cursor]);
  if (onText)
    return canCreate ? "Ctrl+E to edit data file, Ctrl+N or Insert to create new data file" : "Ctrl+E to edit data file";
  return canCreate ? "Ctrl+N or Insert to create new data file" : "";
}

std::string dataLabel(const effectHost* host) {
  const size_t n = std::strlen(host->inputLine);
  if (n > 0 && host->inputLine[n - 1] == '/') return "Navigate to: ";
  const sliderDef* slider = selectedFileSlider(host);
  if (slider && !slider->description.empty()) return slider->description + ": ";
  return "Select: ";
}

}  // namespace

sliderDef* selectedFileSlider(const effectHost* host, effectInstance** fx, int* index) {
  effectInstance* effect = queueAt(host, host->selectedEffect);
  if (!effect || effect->selectedSlider < 0 || effect->selectedSlider > 7) return nullptr;
  sliderDef& s = effect->sliders[effect->selectedSlider];
  if (!s.isFileSlider) return nullptr;
  if (fx) *fx = effect;
  if (index) *index = effect->selectedSlider;
  return &s;
}

std::string dataBrowseDirectory(const effectHost* host) {
  std::string dir = host->dataDir;
  if (const sliderDef* s = selectedFileSlider(host)) dir += "/" + s->fileDir;
  if (!host->dataBrowsePath.empty()) dir += "/" + host->dataBrowsePath;
  return dir;
}

void browseDataFiles(effectHost* host, int cursorMoved, const std::string& preselect) {
  std::vector<std::string>& list = host->dataBrowseList;
  if (!cursorMoved) {
    list.clear();
    if (!host->dataBrowsePath.empty()) list.push_back("/..");
    listBrowseDirectory(dataBrowseDirectory(host), isDataFileName, list);
    sortBrowseList(list);
  }
  if (!preselect.empty()) {
    const int at = matchSelection(list, preselect);
    if (at >= 0) host->dataBrowseCursor = at;
  }
  std::string header = "Browsing: ";
  if (const sliderDef* s = selectedFileSlider(host)) header += "/" + s->fileDir;
  header += host->dataBrowsePath;
  const browseView view{&list, &host->dataBrowseCursor, &host->dataBrowseTop, &host->dataPromptColumn,
                        &host->dataInputPrefilled, true, header, dataFooter, dataLabel};
  drawBrowser(host, view, cursorMoved);
}

void openDataBrowser(effectHost* host) {
  std::string preselect;
  if (const sliderDef* s = selectedFileSlider(host)) {
    if (s->currentFile >= 0 && s->currentFile < static_cast<int>(s->fileList.size())) {
      std::string name = s->fileList[s->currentFile];
      for (char& c : name)
        if (c == '\\') c = '/';
      const size_t cut = name.find_last_of("/\\");
      // A name from a hand-edited preset must not lead the browser out of
      // the slider's directory.
      host->dataBrowsePath = cut == std::string::npos ? std::string() : navigateBrowsePath("", name.substr(0, cut + 1));
      preselect = cut == std::string::npos ? name : name.substr(cut + 1);
    }
  }
  host->uiMode = modeDataBrowser;
  browseDataFiles(host, 0, preselect);
}
