#include "app/audioCallback.h"

#include "app/effectHost.h"
#include "app/processBlock.h"

void audioCallback(float* buffer, int size) {
  if (theHost) processBlock(theHost, buffer, size);
  if (theHost) scopeTick(theHost, buffer, size);
}
