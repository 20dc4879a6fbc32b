// The one host record: effect queue, audio format, directories, the host
// lock, the recording file, the counters between the audio thread and the
// interface, and the state of every screen. Fields keep the order in which
// the rest of the program thinks of them.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "ui/presetSlotSummary.h"
#include "ui/uiAttr.h"
#include "vm/memory.h"

struct effectInstance;
struct effectEditor;
class recordingWriter;
class terminalScreen;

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

  // Text lines of the interface.
  char inputLine[120] = {};
  char statusText[256] = {};
  char titleText[512] = {};

  // Add-effect browser.
  std::string effectBrowsePath;
  int promptColumn = 0;
  std::vector<std::string> effectBrowseList;
  int effectBrowseStamp = 0;
  int effectBrowseCursor = 0;
  int inputPrefilled = 0;
  int effectBrowseTop = 0;

  // Data file browser.
  std::string dataBrowsePath;
  int dataPromptColumn = 0;
  std::vector<std::string> dataBrowseList;
  int dataBrowseCursor = 0;
  int dataInputPrefilled = 0;
  int dataBrowseTop = 0;

  // Preset bank screen.
  std::array<presetSlotSummary, 10> presetSummary;  // the ten slots of the bank shown
  int presetCursor = 0;
  int presetTop = 0;
  int presetPromptColumn = 0;
  int saveStateWithPreset = 1;

  // Main screen layout.
  int sliderColumn = 0;
  int firstVisible = 0;
  int selectedEffect = 0;
  int lastVisible = 0;
  int lastDrawn = 0;

  // Last preset.
  int8_t lastPresetBank = -1;
  int8_t lastPresetSlot = -1;
  char lastPresetDesc[258] = {};

  // Audio-to-interface coupling.
  int bypassAll = 0;
  int valueRow = 0, valueCol = 0;
  int triggerPending = 0;
  int footDisplayCountdown = 1;
  int footTriggerMode = 0;
  recordingWriter* writeoutFile = nullptr;  // the open recording; block processing feeds it
  int shownOverruns = -1, shownUnderruns = -1;
  std::string shownLoadTexts;        // the processor load figures on screen, to redraw when they change
  std::int64_t loadTextsCheckedMs = 0;
  int bytesPer10ms = 0;
  int refreshDivider = 0;
  int refreshCountdown = 0;
  effectEditor* editor = nullptr;
  char promptText[256] = {};
  std::array<uiAttr, 8> colorAttr{};  // entries 1..7: the colour pairs, or standout without colour
  terminalScreen* screen = nullptr;   // the terminal while the interface is up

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
