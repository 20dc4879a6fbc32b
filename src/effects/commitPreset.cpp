// The part of loading a preset that runs under the host lock: the new queue
// takes the old one's place whole, so the audio thread goes from one preset
// to the next between two blocks.
#include <cstdio>
#include <utility>

#include "effects/effectHost.h"
#include "effects/preparedPreset.h"
#include "effects/presetLines.h"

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
