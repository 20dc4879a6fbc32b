/*
 * Builds the start chain on the live host: an optional preset, then each named effect appended at
 * the end of the queue, then the slider settings. The first non-empty status message of those
 * loads is kept and put back into statusText at the end.
 */
#include "app/startChain.h"

#include <string>

#include "app/commandLine.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/presetLoad.h"

bool setUpStartChain(effectHost* host, const commandLine& options, std::FILE* errors) {
  std::string firstMessage;
  // statusText is cleared after each load so that the next load's message stands alone.
  // firstMessage takes a text only while it is still empty.
  auto keepMessage = [&] {
    if (firstMessage.empty()) firstMessage = host->statusText;
    host->statusText[0] = 0;
  };
  host->statusText[0] = 0;
  if (options.presetBank >= 0) {
    host->currentBank = options.presetBank;
    presetLoad(host, options.presetBank, options.presetSlot);
    keepMessage();
  }
  for (const renderEffectSpec& spec : options.chain.effects) {
    effectInstance* fx = loadEffect(host, spec.name, nullptr, false, nullptr);
    if (!fx) {
      std::fprintf(errors, "quarvelle: %s\n", host->statusText);
      return false;
    }
    keepMessage();
    fx->bypassed = spec.bypassed ? 1 : 0;
    queueInsert(host, queueLength(host), fx);
  }
  if (!applyChainSliders(host, options.chain, errors)) return false;
  std::snprintf(host->statusText, sizeof host->statusText, "%s", firstMessage.c_str());
  return true;
}
