#include "effects/presetLoad.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "app/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/loadEffect.h"
#include "effects/presetLines.h"
#include "vm/memory.h"

namespace {

constexpr size_t kDescriptionMax = 255;

struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using filePtr = std::unique_ptr<std::FILE, fileCloser>;

// A preset replaces the queue; nothing of the old one survives, not even
// what the effects left in the shared memory.
void emptyQueue(effectHost* host) {
  for (effectInstance* fx : host->queue) {
    destroyEffect(fx);
    delete fx;
  }
  host->queue.clear();
  memoryRelease(&host->sharedMemory);
  host->lastPresetDesc[0] = 0;
}

void restoreSliders(effectInstance* fx, const presetSliderFields& fields) {
  for (int k = 0; k < 8; k++) {
    sliderDef& s = fx->sliders[k];
    const std::string& field = fields.text[k];
    if (s.isFileSlider) {
      // The stored file takes the first place of the list the loader gave
      // the slider; the directory is read at its next change.
      const std::string name = decodeFileField(field);
      if (s.fileList.empty()) s.fileList.push_back(name);
      else s.fileList[0] = name;
      s.currentFile = 0;
    } else if (s.variable && field != "-") {
      *s.variable = parseSliderValue(field);
    }
    s.knob = fields.knob[k];
  }
}

// Size of the state file when it is a regular file with something in it.
long long stateFileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size;
}

}  // namespace

bool presetLoad(effectHost* host, int bank, int slot) {
  const std::string path = presetFilePath(host, bank, slot);
  filePtr file(path.empty() ? nullptr : std::fopen(path.c_str(), "r"));
  emptyQueue(host);

  int failures = 0;
  int pairs = 0;
  long long stateTotal = 0;
  bool firstLine = true;
  std::string effectLine, sliderLine;
  while (file && !std::feof(file.get())) {
    if (!readPresetLine(file.get(), &effectLine)) break;
    if (firstLine && !effectLine.empty() && effectLine[0] == '#') {
      firstLine = false;
      std::snprintf(host->lastPresetDesc, sizeof host->lastPresetDesc, "%s",
                    effectLine.substr(1, kDescriptionMax).c_str());
      continue;
    }
    firstLine = false;
    if (!readPresetLine(file.get(), &sliderLine)) sliderLine.clear();
    if (effectLine.empty() || sliderLine.empty()) break;

    const int position = pairs++;
    const presetEffectLine stored = parseEffectLine(effectLine);
    effectInstance* fx = loadEffect(host, stored.path, nullptr, false, nullptr);
    if (!fx) {
      failures++;
      continue;
    }
    fx->bypassed = stored.bypassed;
    // The screen indexes the sliders with it: a hand-edited number outside
    // them selects the first.
    fx->selectedSlider = stored.selectedSlider >= 0 && stored.selectedSlider < 8 ? stored.selectedSlider : 0;
    if (stored.selected != 0) host->selectedEffect = queueLength(host);
    restoreSliders(fx, parseSliderLine(sliderLine));

    const std::string statePath = presetStatePath(path, position);
    const long long stateSize = stateFileSize(statePath);
    if (stateSize > 0) {
      fx->pendingStatePath = statePath;
      stateTotal += stateSize;
    }
    host->queue.push_back(fx);
  }

  if (bank == 0 && slot == 0) return file != nullptr;
  const char letter = presetBankLetter(bank) ? presetBankLetter(bank) : '?';
  if (file) {
    long presetSize = std::ftell(file.get());
    if (presetSize < 0) presetSize = 0;
    const int kb = static_cast<int>((presetSize + stateTotal) / 1024);
    if (failures)
      std::snprintf(host->statusText, sizeof host->statusText, "Failed loading %d effects in preset %c%d (%dKB)",
                    failures, letter, slot, kb);
    else
      std::snprintf(host->statusText, sizeof host->statusText, "Loaded preset %c%d (%dKB)", letter, slot, kb);
  } else {
    std::snprintf(host->statusText, sizeof host->statusText, "Preset %c%d is empty", letter, slot);
  }
  host->lastPresetBank = static_cast<int8_t>(bank);
  host->lastPresetSlot = static_cast<int8_t>(slot);
  return file != nullptr;
}
