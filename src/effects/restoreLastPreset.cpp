/*
 * Reads the stored bank and slot, makes the bank current and loads that preset; false when nothing
 * was read.
 */
#include "effects/restoreLastPreset.h"

#include "effects/effectHost.h"
#include "effects/lastPreset.h"
#include "effects/presetLoad.h"

bool restoreLastPreset(effectHost* host) {
  int bank = 0, slot = 0;
  if (!readLastPreset(host->lastPresetPath, &bank, &slot)) return false;
  host->currentBank = bank;
  presetLoad(host, bank, slot);
  return true;
}
