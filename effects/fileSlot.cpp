// Data file slots of an effect.
#include "effects/fileSlot.h"

void fileSlotClose(fileSlot* slot) {
  if (slot->file) fclose(slot->file);
  slot->file = nullptr;
  slot->slotKind = 0;
  slot->bits = 0;
  slot->channels = 0;
  slot->sampleRate = 0;
}
