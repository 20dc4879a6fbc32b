// Start-up brings back the preset that was last loaded or saved, as the
// last_preset file names it.
#pragma once

struct effectHost;

// When lastPresetPath holds exactly two bytes, a bank of 0 to 25 and a slot
// of 0 to 99, makes that bank current and loads the preset (an empty slot
// then empties the queue, as loading it by hand does). True when the file
// named a preset. Caller holds the host lock, published as host->passLock
// so that the effects are read and compiled without it (presetLoad).
bool restoreLastPreset(effectHost* host);
