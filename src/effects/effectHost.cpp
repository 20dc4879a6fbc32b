#include "effects/effectHost.h"

#include <utility>

#include "effects/effectInstance.h"
#include "effects/recordingWriter.h"
#include "vm/vm.h"

void hostInit(effectHost* host) {
  // The record's own initialisers give the starting state; what is left is
  // the directories and the process-wide, counted built-in registration.
  setRootDir(host, "");
  vmRegisterBuiltins();
}

void setRootDir(effectHost* host, const std::string& dir) {
  host->rootDir = dir.empty() ? std::string() : dir + "/";
  host->effectsDir = host->rootDir + "effects";
  host->dataDir = host->rootDir + "data";
  host->presetsDir = host->rootDir + "presets";
  host->lastPresetPath = host->rootDir + "last_preset";
}

// A new format makes every effect start over: @init then @slider with all
// sliders before its next block, and file sliders listed at their next
// change read their directories again.
static void reformatEffect(effectInstance* fx, int srate, int nch, int bps) {
  if (fx->srate) *fx->srate = srate;
  fx->nch = nch;
  fx->bps = bps;
  fx->pendingRuns = kPendingRestart;
  for (sliderDef& s : fx->sliders)
    if (s.isFileSlider && s.listState == listReadAtNextChange) s.listState = listUnread;
}

void setAudioFormat(effectHost* host, int srate, int nch, int bps) {
  if (srate != host->srate || nch != host->nch || bps != host->bps)
    for (effectInstance* fx : host->queue) reformatEffect(fx, srate, nch, bps);
  host->srate = srate;
  host->nch = nch;
  host->bps = bps;
  host->bytesPer10ms = nch * (bps / 8) * srate / 100;
}

// Called after the audio device has stopped, so nothing else touches the
// host; the caller frees the record afterwards.
void hostDestroy(effectHost* host) {
  // A recording still open gets its final header: a take is never left
  // unreadable because the program ended before W was pressed again. The
  // interface has already said how the take ended where one was running.
  if (recordingWriter* writer = std::exchange(host->writeoutFile, nullptr)) {
    writer->finish();
    delete writer;
  }
  for (effectInstance* fx : host->queue) {
    destroyEffect(fx);
    delete fx;
  }
  host->queue.clear();
  vmReleaseBuiltins();
  host->workBuf = std::vector<double>();
  host->workBufLen = 0;
  memoryRelease(&host->sharedMemory);
}

effectInstance* queueAt(const effectHost* host, int index) {
  if (index < 0 || index >= queueLength(host)) return nullptr;
  return host->queue[index];
}

int queueLength(const effectHost* host) { return static_cast<int>(host->queue.size()); }

effectHost* volatile theHost = nullptr;
