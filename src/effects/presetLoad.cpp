#include "effects/presetLoad.h"

#include <sys/stat.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/lastPreset.h"
#include "effects/passUnlock.h"
#include "effects/presetLines.h"
#include "vm/memory.h"

// The part of loading a preset that runs without the host lock: reading the
// preset file and building the new queue, effect by effect.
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
  fileHandle file(path.empty() ? nullptr : openRegularFile(path));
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

// The part of loading a preset that runs under the host lock: the new queue
// takes the old one's place whole, so the audio thread goes from one preset
// to the next between two blocks.

void commitPreset(effectHost* host, preparedPreset& p) {
  // Nothing of the old queue survives, not even what its effects left in the
  // shared memory; both are freed with the prepared preset.
  host->queue.swap(p.queue);
  p.sharedPages = std::exchange(host->sharedMemory.pages, nullptr);
  std::snprintf(host->lastPresetDesc, sizeof host->lastPresetDesc, "%s", p.description.c_str());
  if (p.selected >= 0) host->selectedEffect = p.selected;
  // Each effect load leaves its own message; the preset's replaces them.
  if (p.loadedAny) std::snprintf(host->statusText, sizeof host->statusText, "%s", p.loaderMessage.c_str());

  if (p.bank == 0 && p.slot == 0) return;
  const char letter = presetBankLetter(p.bank) ? presetBankLetter(p.bank) : '?';
  const int kb = static_cast<int>(p.bytes / 1024);
  if (!p.opened)
    std::snprintf(host->statusText, sizeof host->statusText, "Preset %c%d is empty", letter, p.slot);
  else if (p.failures)
    std::snprintf(host->statusText, sizeof host->statusText, "Failed loading %d effects in preset %c%d (%dKB)",
                  p.failures, letter, p.slot, kb);
  else
    std::snprintf(host->statusText, sizeof host->statusText, "Loaded preset %c%d (%dKB)", letter, p.slot, kb);
  host->lastPresetBank = static_cast<int8_t>(p.bank);
  host->lastPresetSlot = static_cast<int8_t>(p.slot);
}

bool presetLoad(effectHost* host, int bank, int slot) {
  preparedPreset prepared = preparePreset(host, bank, slot);
  commitPreset(host, prepared);
  const bool opened = prepared.opened;
  disposePreset(host, std::move(prepared));
  return opened;
}

bool restoreLastPreset(effectHost* host) {
  int bank = 0, slot = 0;
  if (!readLastPreset(host->lastPresetPath, &bank, &slot)) return false;
  host->currentBank = bank;
  presetLoad(host, bank, slot);
  return true;
}

bool parsePresetName(const char* text, int* bank, int* slot) {
  if (!text || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  const size_t digits = std::strlen(text + 1);
  if (digits < 1 || digits > 2) return false;
  for (size_t i = 1; i <= digits; i++)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  *bank = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
  *slot = std::atoi(text + 1);
  return true;
}

bool renderPreset(effectHost* host, int bank, int slot, std::FILE* messages) {
  host->statusText[0] = 0;
  preparedPreset prepared = preparePreset(host, bank, slot);
  if (prepared.queue.empty() && prepared.failures == 0) {
    const char letter = presetBankLetter(bank) ? presetBankLetter(bank) : '?';
    std::fprintf(messages, "quarvelle: -preset %c%d: %s (%s)\n", letter, slot,
                 prepared.opened ? "the preset holds no effects" : "the slot is empty",
                 presetFilePath(host, bank, slot).c_str());
    disposePreset(host, std::move(prepared));
    return false;
  }
  commitPreset(host, prepared);
  disposePreset(host, std::move(prepared));
  if (host->statusText[0]) std::fprintf(messages, "%s\n", host->statusText);
  host->statusText[0] = 0;  // said once
  return true;
}
