/*
 * Runs the three load steps in order: prepare without the lock, commit under it, then free
 * whatever the commit replaced or never took.
 */
#include "effects/loadEffect.h"

#include <utility>

#include "effects/preparedEffect.h"

effectInstance* loadEffect(effectHost* host, const std::string& name, effectInstance* existing,
                           bool create, const editorLineList* editorLines) {
  preparedEffect prepared = prepareEffect(host, name, existing, create, editorLines);
  effectInstance* fx = commitEffect(host, prepared);
  disposePrepared(host, std::move(prepared));
  return fx;
}
