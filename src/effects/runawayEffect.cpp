#include "effects/runawayEffect.h"

#include <cstdio>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"

void bypassRunawayEffect(effectHost* host, effectInstance* fx) {
  fx->bypassed = 1;
  if (!host) return;
  // An effect not in the queue yet is named by the place it will take.
  int position = queueLength(host);
  for (int i = 0; i < queueLength(host); i++)
    if (host->queue[i] == fx) position = i;
  std::snprintf(host->statusText, sizeof host->statusText, "Effect %d stopped: code ran too long (bypassed)",
                position + 1);
  host->redrawPending = 1;
}
