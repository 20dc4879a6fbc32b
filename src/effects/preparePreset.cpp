// The part of loading a preset that runs without the host lock: reading the
// preset file and building the new queue, effect by effect.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/fileHandle.h"
#include "effects/passUnlock.h"
#include "effects/preparedEffect.h"
#include "effects/preparedPreset.h"
#include "effects/presetLines.h"
#include "vm/memory.h"

namespace {

constexpr size_t kDescriptionMax = 255;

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

// One effect pair of the file: the effect loaded and set up as stored, or
// counted as a failure.
void loadStoredEffect(effectHost* host, preparedPreset& p, const std::string& presetPath, int position,
                      const std::string& effectLine, const std::string& sliderLine) {
  const presetEffectLine stored = parseEffectLine(effectLine);
  preparedEffect loaded = prepareEffect(host, stored.path, nullptr, false, nullptr);
  if (loaded.outcome != prepareOutcome::nothing) {
    p.loadedAny = true;
    p.loaderMessage = loaded.message;
  }
  if (!loaded.fresh) {
    p.failures++;
    return;
  }
  effectInstance* fx = std::exchange(loaded.fresh, nullptr);
  fx->bypassed = stored.bypassed;
  // The screen indexes the sliders with it: a hand-edited number outside
  // them selects the first.
  fx->selectedSlider = stored.selectedSlider >= 0 && stored.selectedSlider < 8 ? stored.selectedSlider : 0;
  if (stored.selected != 0) p.selected = static_cast<int>(p.queue.size());
  restoreSliders(fx, parseSliderLine(sliderLine));

  const std::string statePath = presetStatePath(presetPath, position);
  const long long stateSize = stateFileSize(statePath);
  if (stateSize > 0) {
    fx->pendingStatePath = statePath;
    p.bytes += stateSize;
  }
  p.queue.push_back(fx);
}

}  // namespace

preparedPreset::preparedPreset(preparedPreset&& other) noexcept
    : bank(other.bank), slot(other.slot), opened(other.opened), queue(std::move(other.queue)),
      selected(other.selected), description(std::move(other.description)), failures(other.failures),
      bytes(other.bytes), loadedAny(other.loadedAny), loaderMessage(std::move(other.loaderMessage)),
      sharedPages(std::exchange(other.sharedPages, nullptr)) {
  other.queue.clear();
}

preparedPreset::~preparedPreset() {
  for (effectInstance* fx : queue) deleteEffect(fx);
  memoryRecord shared;
  shared.pages = sharedPages;  // its destructor frees the pages
}

preparedPreset preparePreset(effectHost* host, int bank, int slot) {
  passUnlock unlocked(host);
  preparedPreset p;
  p.bank = bank;
  p.slot = slot;
  const std::string path = presetFilePath(host, bank, slot);
  fileHandle file(path.empty() ? nullptr : std::fopen(path.c_str(), "r"));
  p.opened = file != nullptr;

  int pairs = 0;
  bool firstLine = true;
  std::string effectLine, sliderLine;
  while (file && !std::feof(file.get())) {
    if (!readPresetLine(file.get(), &effectLine)) break;
    if (firstLine && !effectLine.empty() && effectLine[0] == '#') {
      firstLine = false;
      p.description = effectLine.substr(1, kDescriptionMax);
      continue;
    }
    firstLine = false;
    if (!readPresetLine(file.get(), &sliderLine)) sliderLine.clear();
    if (effectLine.empty() || sliderLine.empty()) break;
    loadStoredEffect(host, p, path, pairs++, effectLine, sliderLine);
  }
  if (file) {
    const long presetSize = std::ftell(file.get());
    if (presetSize > 0) p.bytes += presetSize;
  }
  return p;
}

void disposePreset(effectHost* host, preparedPreset&& prepared) {
  passUnlock unlocked(host);
  preparedPreset gone(std::move(prepared));
}
