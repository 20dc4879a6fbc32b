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
// presetLoad (effects/presetLoad.h) does all three in one call.
#pragma once

#include <string>
#include <vector>

struct effectHost;
struct effectInstance;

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
