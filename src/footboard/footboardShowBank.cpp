/*
 * Bank numbers become letters counted from 'A', so bank 2 shows 'C'.
 */
#include "effects/effectHost.h"
#include "footboard/footboard.h"

void footboardShowBank(const effectHost* host) {
  footboardShow(host->footTriggerMode ? '-' : 'A' + host->currentBank);
}
