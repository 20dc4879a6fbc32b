/*
 * Hands out the one footboardPort, a function-local static built on first use.
 */
#include "footboard/footboardPort.h"

footboardPort& footPort() {
  static footboardPort port;
  return port;
}
