#include "effects/presetLoad.h"

#include <utility>

#include "effects/preparedPreset.h"

bool presetLoad(effectHost* host, int bank, int slot) {
  preparedPreset prepared = preparePreset(host, bank, slot);
  commitPreset(host, prepared);
  const bool opened = prepared.opened;
  disposePreset(host, std::move(prepared));
  return opened;
}
