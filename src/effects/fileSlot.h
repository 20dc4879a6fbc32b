// One of the thirteen data file slots of an effect. Slot 0 carries the
// effect's serialized state; slots 1..12 are handed out by file_open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "effects/adpcmDecoder.h"
#include "effects/textDataFile.h"

struct oggDecoder;

enum fileSlotKindValue { kSlotSample = 0, kSlotWrite = 1, kSlotText = 2, kSlotOgg = 3 };

// Open modes of fileSlotOpen.
constexpr int kOpenRawFloats = -1;  // state files: raw floats whatever the name
constexpr int kOpenDetect = 0;      // kind from the extension
constexpr int kOpenWrite = 1;       // any mode of 1 or more writes

struct oggDecoderDeleter {
  void operator()(oggDecoder* decoder) const;
};

struct fileSlot {
  int slotKind = 0;          // 0 sample, 1 write, 2 text, 3 Ogg Vorbis
  uint32_t remaining = 0;    // items still to read (sample and Ogg kinds)
  int bits = 0;              // 0 raw floats, else WAV bits (8 to 64, 4 ADPCM)
  int sampleTag = 0;         // a WAV's kWavPcm, kWavFloat or kWavAdpcm
  int channels = 0;
  int sampleRate = 0;
  int isAdpcm = 0;
  int adpcmBlockAlign = 0;
  long dataStart = 0;        // file offset of the first item, for rewinding
  uint32_t total = 0;        // item count at open time, for rewinding
  FILE* file = nullptr;      // nullptr: the slot is closed
  std::vector<symbolConstant> symbols;  // named constants of a text file
  adpcmState adpcm;
  std::unique_ptr<oggDecoder, oggDecoderDeleter> ogg;
  int oggEnded = 0;
  // Why a ".wav" or ".ogg" file is read as raw floats instead (a constant
  // text), or nullptr.
  const char* openProblem = nullptr;

  fileSlot() = default;
  fileSlot(const fileSlot&) = delete;
  fileSlot& operator=(const fileSlot&) = delete;
  fileSlot(fileSlot&& other) noexcept;             // takes the file over
  fileSlot& operator=(fileSlot&& other) noexcept;  // closes its own first
  ~fileSlot();                                     // closes the slot
};

// 1 when path opened, 0 when not (the slot is then closed). Mode 0 reads
// with the kind chosen by the extension, -1 reads raw floats whatever the
// name, 1 or more writes.
int fileSlotOpen(fileSlot* slot, const char* path, int mode);
// The same on a stream the caller opened; the slot owns it from then on,
// also on failure. The path only picks the kind.
int fileSlotOpenStream(fileSlot* slot, FILE* file, const char* path, int mode);
void fileSlotClose(fileSlot* slot);
void fileSlotRewind(fileSlot* slot);
// Reads the next item into *cell. False, with *cell untouched, when there
// is nothing more to read (or the slot is closed or writes).
bool fileSlotReadValue(fileSlot* slot, double* cell);
// Appends value as a 4-byte little-endian float; false when the write fails.
bool fileSlotWriteValue(fileSlot* slot, double value);
// The end test of a text slot: the file has been read to its end.
bool fileSlotAtEnd(const fileSlot* slot);
