#include "app/processBlock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <new>
#include <span>

#include "app/processEffect.h"
#include "effects/recordingWriter.h"
#include "effects/sampleConversion.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/watchdog.h"
#include "vm/memory.h"

namespace {

constexpr int kMaxBlockSize = 4096;
constexpr double kLoadAverageNs = 1e9;  // the load figures follow about a second of audio

// The countdowns run down by every buffer while nobody resets them (the
// oscilloscope while it is not shown, all of them during an offline render);
// they stay at the bottom instead of wrapping round to a large positive value.
void countDown(int& counter, int bytes) {
  counter = counter < INT_MIN + bytes ? INT_MIN : counter - bytes;
}

// The work buffer follows blockSize x nch; false when it cannot be had, and
// the buffer then passes unprocessed.
bool fitWorkBuf(effectHost* host) {
  const int want = host->blockSize * (host->nch > 0 ? host->nch : 0);
  if (host->workBufLen == want && static_cast<int>(host->workBuf.size()) == want) return true;
  host->workBufLen = want;  // kept on failure, so the next buffer tries again
  try {
    host->workBuf.assign(want, 0.0);
  } catch (const std::bad_alloc&) {
    host->workBuf = std::vector<double>();
    return false;
  }
  return true;
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How long one buffer lasts, from its size and the host's format; 0 when
// the format has no whole bytes per frame.
int64_t bufferNs(const effectHost* host, int size) {
  const int frameBytes = host->nch * bytesPerSample(host->bps);
  if (frameBytes <= 0 || host->srate <= 0 || size <= 0) return 0;
  return static_cast<int64_t>(size / frameBytes) * 1000000000 / host->srate;
}

// Each effect's code is one timed run. Its processor time, measured with one
// clock reading per effect (the end of one effect is the start of the
// next), adds to the effect's time for this buffer.
void runChain(effectHost* host, unsigned char* chunk, int bytes, int64_t budgetNs) {
  double trigger = host->triggerPending;
  host->triggerPending = 0;

  effectInstance* firstActive = nullptr;
  effectInstance* lastActive = nullptr;
  for (effectInstance* fx : host->queue) {
    if (fx->bypassed) continue;
    if (!firstActive) firstActive = fx;
    lastActive = fx;
  }
  // With bypassAll no effect writes back, so the dry input is heard while
  // every effect still runs and keeps its state.
  int64_t at = nowNs();
  for (effectInstance* fx : host->queue) {
    if (fx->bypassed) continue;
    int flags = 0;
    if (fx == firstActive) flags |= kChainFirst;
    if (fx == lastActive && !host->bypassAll) flags |= kChainLast;
    // A chunk that first runs @init or @slider (or restores state) may load
    // files and set up tables, as a convolver reading its impulse response
    // does: that is the same work the interface's slider changes do, with
    // their budget. Only the plain per-block code is held to device cycles.
    const bool setUp = fx->pendingRuns != 0 || !fx->pendingStatePath.empty();
    watchdogBegin(setUp ? std::max(budgetNs, kInterfaceBudgetNs) : budgetNs);
    processEffect(fx, chunk, bytes, std::span<double>(host->workBuf), flags, trigger);
    const runEnd end = watchdogEnd();
    const int64_t done = nowNs();
    fx->cpuTimeNs += done - at;
    at = done;
    if (end == runEnd::timedOut) bypassRunawayEffect(host, fx);
  }
  if (host->writeoutFile) host->writeoutFile->push(chunk, static_cast<size_t>(bytes));
}

// Each effect's share of the buffer's duration, averaged over about a
// second; the queue's total is the sum. A bypassed effect costs nothing and
// its figure fades out.
void updateLoads(effectHost* host, int64_t durationNs) {
  if (durationNs <= 0) return;
  const double weight = std::min(1.0, static_cast<double>(durationNs) / kLoadAverageNs);
  double total = 0;
  for (effectInstance* fx : host->queue) {
    const double share = static_cast<double>(fx->cpuTimeNs) / static_cast<double>(durationNs);
    fx->cpuLoad += (share - fx->cpuLoad) * weight;
    fx->cpuTimeNs = 0;
    total += fx->cpuLoad;
  }
  host->cpuLoad = total;
}

}  // namespace

void processBlock(effectHost* host, void* buffer, int size) {
  if (!host->uiActive && !host->offlineRender) return;
  std::lock_guard<std::mutex> hold(host->lock);

  if (host->blockSize < 1) host->blockSize = 1;
  if (host->blockSize > kMaxBlockSize) host->blockSize = kMaxBlockSize;
  if (!fitWorkBuf(host)) return;

  // Code on the audio thread may run for four buffers' worth of processor
  // time; an offline render has no buffers to miss.
  const int64_t durationNs = bufferNs(host, size);
  const int64_t budgetNs =
      host->offlineRender || durationNs <= 0 ? kRenderBudgetNs : kAudioBudgetCycles * durationNs;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // A format without whole bytes per frame cannot be cut into frames: the
  // whole buffer is then one chunk.
  int chunkBytes = host->nch * bytesPerSample(host->bps) * host->blockSize;
  if (chunkBytes <= 0) chunkBytes = size;
  for (int at = 0; buffer && at < size; at += chunkBytes) {
    const int n = size - at < chunkBytes ? size - at : chunkBytes;
    if (host->queue.empty() && at == 0) memoryRelease(&host->sharedMemory);
    runChain(host, bytes + at, n, budgetNs);
  }
  updateLoads(host, durationNs);

  if (size > 0) {
    countDown(host->scopeCountdown, size);
    countDown(host->refreshCountdown, size);
    if (host->footDisplayCountdown > 0) {
      host->footDisplayCountdown -= size;
      if (host->footDisplayCountdown == 0) host->footDisplayCountdown = -1;
    }
  }
}

void audioCallback(float* buffer, int size) {
  if (theHost) processBlock(theHost, buffer, size);
  if (theHost) scopeTick(theHost, buffer, size);
}
