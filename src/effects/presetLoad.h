// Loading a preset: the whole queue is replaced by the effects, bypass
// states, selections, slider values, knobs and serialized state it stores.
#pragma once

struct effectHost;

// Empties the queue (also when the slot holds no preset), releases the
// shared memory, then loads presetsDir/L/NN. Each effect's state file, when
// present, reaches its @serialize before the effect's next block. Reports in
// statusText and sets lastPresetBank/lastPresetSlot, except for bank 0 slot
// 0 which stays silent. False when there is no preset file. Runs under the
// host lock.
bool presetLoad(effectHost* host, int bank, int slot);
