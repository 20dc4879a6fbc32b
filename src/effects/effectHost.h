// The one host record: effect queue, audio format, directories, the host
// lock, the recording file, the counters between the audio thread and the
// interface, and a pointer to what the interface keeps of its screens.
// Fields keep the order in which the rest of the program thinks of them.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "vm/memory.h"

struct effectInstance;
class recordingWriter;
struct uiState;

struct effectHost {
  // Control and counters.
  int noQuit = 0;
  int noWriteout = 0;
  volatile std::sig_atomic_t quitRequests = 0;  // bumped by the SIGINT/SIGQUIT handler
  unsigned int overrunCount = 0, underrunCount = 0;
  memoryRecord sharedMemory;      // reached by effect code through _gmem

  // Directories, bank, lock and queue.
  std::string dataDir;
  int currentBank = 9;
  std::mutex lock;                // not recursive: never taken twice on one thread
  // The keyboard pass's hold on `lock` while a pass runs, else nullptr: an
  // operation inside the pass may release it around work that must not
  // keep the audio thread waiting, and take it back before touching the
  // queue again.
  std::unique_lock<std::mutex>* passLock = nullptr;
  std::vector<effectInstance*> queue;  // processing order; owned, never nullptr
  std::string effectsDir;
  std::string presetsDir;
  std::string rootDir;            // "" or a directory ending in "/"
  std::string lastPresetPath;

  // Audio format and processing.
  int redrawPending = 0;
  int srate = 44100;
  int nch = 2;
  int bps = 16;                   // a sampleFormat: 16, 24, 32 signed, or kSampleFloat
  int blockSize = 4096;
  int uiActive = 0;
  int offlineRender = 0;           // "-render": buffers are processed with no interface
  int uiMode = 0;
  int scopeCountdown = 0;
  std::vector<double> workBuf;    // blockSize x nch doubles between effects
  int workBufLen = 0;
  double cpuLoad = 0;             // the queue's share of the audio cycle, averaged (effectInstance::cpuLoad)

  // Live control: how long a switch crossfades, and how long the outgoing
  // chain's tails may ring on after a preset switch.
  int xfadeMs = 20;               // "-xfade"; 0 switches at once
  double spilloverSeconds = 3;    // "-spillover"; 0 cuts the tails at a switch

  int selectedEffect = 0;         // the effect the main screen selects; presets keep it

  // Last preset.
  int8_t lastPresetBank = -1;
  int8_t lastPresetSlot = -1;
  char lastPresetDesc[258] = {};

  // Audio-to-interface coupling.
  int bypassAll = 0;
  int triggerPending = 0;
  int footDisplayCountdown = 1;
  int footTriggerMode = 0;
  recordingWriter* writeoutFile = nullptr;  // the open recording; block processing feeds it
  int bytesPer10ms = 0;
  int refreshCountdown = 0;
  char statusText[256] = {};      // the message line; loading and recording report here
  uiState* ui = nullptr;          // the interface's own record while it is up (ui/uiState.h)

  effectHost() = default;
  effectHost(const effectHost&) = delete;
  effectHost& operator=(const effectHost&) = delete;
};

// The process's host, set once it is initialised and cleared after it is
// destroyed; signal handlers and the audio callback do nothing while null.
extern effectHost* volatile theHost;

void hostInit(effectHost* host);
void setRootDir(effectHost* host, const std::string& dir);
void setAudioFormat(effectHost* host, int srate, int nch, int bps);
void hostDestroy(effectHost* host);

// Queue access: nullptr for an index outside the queue.
effectInstance* queueAt(const effectHost* host, int index);
int queueLength(const effectHost* host);
