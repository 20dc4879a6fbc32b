/*
 * Prepares an effect, commits it, inserts it into the queue when that succeeds, and then disposes
 * of what the preparation left over.
 */
#include "effects/addEffect.h"

#include <utility>

#include "effects/effectInstance.h"
#include "effects/effectQueue.h"
#include "effects/preparedEffect.h"

effectInstance* addEffect(effectHost* host, const std::string& name, int position, bool bypassed, bool create) {
  preparedEffect prepared = prepareEffect(host, name, nullptr, create, nullptr);
  effectInstance* fx = commitEffect(host, prepared);
  if (fx) {
    fx->bypassed = bypassed ? 1 : 0;
    queueInsert(host, position, fx);
  }
  // Runs on both paths, whether or not commitEffect returned an effect.
  disposePrepared(host, std::move(prepared));
  return fx;
}
