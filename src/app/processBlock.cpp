#include "app/processBlock.h"

#include <climits>
#include <new>
#include <span>

#include "app/effectHost.h"
#include "app/processEffect.h"
#include "app/recordingWriter.h"
#include "app/sampleConversion.h"
#include "effects/effectInstance.h"
#include "vm/memory.h"

namespace {

constexpr int kMaxBlockSize = 4096;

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

void runChain(effectHost* host, unsigned char* chunk, int bytes) {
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
  for (effectInstance* fx : host->queue) {
    if (fx->bypassed) continue;
    int flags = 0;
    if (fx == firstActive) flags |= kChainFirst;
    if (fx == lastActive && !host->bypassAll) flags |= kChainLast;
    processEffect(fx, chunk, bytes, std::span<double>(host->workBuf), flags, trigger);
  }
  if (host->writeoutFile) host->writeoutFile->push(chunk, static_cast<size_t>(bytes));
}

}  // namespace

void processBlock(effectHost* host, void* buffer, int size) {
  if (!host->uiActive && !host->offlineRender) return;
  std::lock_guard<std::mutex> hold(host->lock);

  if (host->blockSize < 1) host->blockSize = 1;
  if (host->blockSize > kMaxBlockSize) host->blockSize = kMaxBlockSize;
  if (!fitWorkBuf(host)) return;

  auto* bytes = static_cast<unsigned char*>(buffer);
  // A format without whole bytes per frame cannot be cut into frames: the
  // whole buffer is then one chunk.
  int chunkBytes = host->nch * bytesPerSample(host->bps) * host->blockSize;
  if (chunkBytes <= 0) chunkBytes = size;
  for (int at = 0; buffer && at < size; at += chunkBytes) {
    const int n = size - at < chunkBytes ? size - at : chunkBytes;
    if (host->queue.empty() && at == 0) memoryRelease(&host->sharedMemory);
    runChain(host, bytes + at, n);
  }

  if (size > 0) {
    countDown(host->scopeCountdown, size);
    countDown(host->refreshCountdown, size);
    if (host->footDisplayCountdown > 0) {
      host->footDisplayCountdown -= size;
      if (host->footDisplayCountdown == 0) host->footDisplayCountdown = -1;
    }
  }
}
