#include "effects/effectQueue.h"

#include <utility>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/passUnlock.h"

void queueInsert(effectHost* host, int position, effectInstance* fx) {
  if (!fx) return;
  int n = queueLength(host);
  if (position < 0) position = 0;
  if (position > n) position = n;
  host->queue.insert(host->queue.begin() + position, fx);
}

bool queueRemove(effectHost* host, int position) {
  effectInstance* fx = queueAt(host, position);
  if (!fx) return false;
  host->queue.erase(host->queue.begin() + position);
  // Out of the queue the audio thread cannot reach it: its code and memory
  // are freed with the keyboard pass's hold on the lock given up.
  passUnlock unlocked(host);
  deleteEffect(fx);
  return true;
}

static bool swapEntries(effectHost* host, int a, int b) {
  if (!queueAt(host, a) || !queueAt(host, b)) return false;
  std::swap(host->queue[a], host->queue[b]);
  return true;
}

bool queueMoveUp(effectHost* host, int position) { return swapEntries(host, position, position - 1); }
bool queueMoveDown(effectHost* host, int position) { return swapEntries(host, position, position + 1); }

bool queueBypass(effectHost* host, int position) {
  effectInstance* fx = queueAt(host, position);
  if (!fx) return false;
  fx->bypassed = fx->bypassed ? 0 : 1;
  return true;
}
