/*
 * Passes each device block through the host's effect chain, then to scopeTick.
 */
#include "app/audioCallback.h"

#include "app/processBlock.h"
#include "effects/effectHost.h"

void audioCallback(float* buffer, int size) {
  if (theHost) processBlock(theHost, buffer, size);
  if (theHost) scopeTick(theHost, buffer, size);
}
