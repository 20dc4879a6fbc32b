/*
 * Takes a buffer and size, uses neither, and returns without a host.
 */
#include "app/audioCallback.h"

#include "app/effectHost.h"

void audioCallback(float* buffer, int size) {
  (void)buffer;
  (void)size;
  if (!theHost) return;
}
