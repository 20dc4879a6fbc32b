// One of the thirteen data file slots of an effect. Slot 0 carries the
// effect's serialized state; slots 1..12 are handed out by file_open.
#pragma once

#include <cstdint>
#include <cstdio>

struct fileSlot {
  int slotKind = 0;          // 0 sample, 1 write, 2 text, 3 Ogg Vorbis
  uint32_t remaining = 0;
  int bits = 0;
  int channels = 0;
  int sampleRate = 0;
  FILE* file = nullptr;      // nullptr: the slot is closed
  // The readers (WAV/ADPCM, Ogg, text) keep their state here.
};

// 1 when path opened, 0 when not. Mode 0 reads with the kind chosen by the
// extension, -1 reads raw floats whatever the name, 1 or more writes.
int fileSlotOpen(fileSlot* slot, const char* path, int mode);
void fileSlotClose(fileSlot* slot);
