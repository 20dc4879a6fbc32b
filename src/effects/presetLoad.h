// Loading presets: a preset file read and its effects compiled without the
// host lock, the whole queue exchanged under it, and the one-call forms for
// the preset keys, start-up and the render.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct effectHost;
struct effectInstance;

// Loading a preset: the whole queue is replaced by the effects, bypass
// states, selections, slider values, knobs and serialized state it stores.

// Empties the queue (also when the slot holds no preset), releases the
// shared memory, then loads presetsDir/L/NN. Each effect's state file, when
// present, reaches its @serialize before the effect's next block. Reports in
// statusText and sets lastPresetBank/lastPresetSlot, except for bank 0 slot
// 0 which stays silent. False when there is no preset file.
//
// Caller holds the host lock, or no audio runs. Inside a keyboard pass the
// file is read and the effects are compiled and freed with the pass's hold
// given up; only the exchange of the whole queue happens under the lock
// (the steps one by one are below).
bool presetLoad(effectHost* host, int bank, int slot);

// Loading a preset in steps, so that switching presets in the middle of a
// song costs the audio thread nothing but the exchange of the queue:
//
//   preparePreset   reads the preset file and loads, compiles and sets up
//                   every effect it names into a new queue. Without the
//                   host lock: inside a keyboard pass it gives up the pass's
//                   hold for its duration (host->passLock).
//   commitPreset    under the host lock: exchanges the whole queue, lets go
//                   of the shared memory, and sets the selection, the
//                   preset's description, the message and the last preset.
//   disposePreset   frees the replaced queue and shared memory (or the
//                   effects of a preset never committed), without the lock.
//
// presetLoad does all three in one call.

struct preparedPreset {
  int bank = 0, slot = 0;
  bool opened = false;                   // the preset file was there
  std::vector<effectInstance*> queue;    // the new queue; after the commit the old one
  int selected = -1;                     // queue index the preset selects, or -1
  std::string description;               // at most 255 characters
  int failures = 0;
  long long bytes = 0;                   // the preset file and its state files
  bool loadedAny = false;                // an effect load was tried...
  std::string loaderMessage;             // ...and this is what the last one said
  double** sharedPages = nullptr;        // after the commit: the shared memory let go

  preparedPreset() = default;
  preparedPreset(preparedPreset&& other) noexcept;
  preparedPreset& operator=(preparedPreset&&) = delete;
  ~preparedPreset();  // frees every effect in queue and the shared pages
};

preparedPreset preparePreset(effectHost* host, int bank, int slot);
// Caller holds the host lock (inside a keyboard pass it is held).
void commitPreset(effectHost* host, preparedPreset& prepared);
// Frees prepared, giving up the keyboard pass's hold on the lock meanwhile.
void disposePreset(effectHost* host, preparedPreset&& prepared);

// Start-up brings back the preset that was last loaded or saved, as the
// last_preset file names it.

// When lastPresetPath holds exactly two bytes, a bank of 0 to 25 and a slot
// of 0 to 99, makes that bank current and loads the preset (an empty slot
// then empties the queue, as loading it by hand does). True when the file
// named a preset. Caller holds the host lock, published as host->passLock
// so that the effects are read and compiled without it (presetLoad).
bool restoreLastPreset(effectHost* host);

// The render's "-preset XN": a preset named by bank letter and slot, loaded
// into the render's queue exactly as the interface loads it.

// "A3", "j10": a bank letter (either case) and a slot of 0 to 99. False for
// anything else.
bool parsePresetName(const char* text, int* bank, int* slot);

// presetLoad, with its one-line result written to messages; the render goes
// on with whatever loaded. False, with a message naming the slot and
// nothing loaded, when the slot holds no preset or a preset of no effects:
// a render through it would be a mere copy.
bool renderPreset(effectHost* host, int bank, int slot, std::FILE* messages);
