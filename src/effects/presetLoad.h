// Loading a preset: the whole queue is replaced by the effects, bypass
// states, selections, slider values, knobs and serialized state it stores.
#pragma once

struct effectHost;

// Empties the queue (also when the slot holds no preset), releases the
// shared memory, then loads presetsDir/L/NN. Each effect's state file, when
// present, reaches its @serialize before the effect's next block. Reports in
// statusText and sets lastPresetBank/lastPresetSlot, except for bank 0 slot
// 0 which stays silent. False when there is no preset file.
//
// Caller holds the host lock, or no audio runs. Inside a keyboard pass the
// file is read and the effects are compiled and freed with the pass's hold
// given up; only the exchange of the whole queue happens under the lock
// (effects/preparedPreset.h has the steps one by one).
bool presetLoad(effectHost* host, int bank, int slot);
