// Data file slots of an effect: opening with kind detection, reading one
// item at a time, rewinding and closing. All multi-byte numbers are
// little-endian whatever the machine.
#include "effects/fileSlot.h"

#include <bit>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

#include "effects/byteOrder.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/oggReader.h"
#include "effects/wavFile.h"

void oggDecoderDeleter::operator()(oggDecoder* decoder) const { oggClose(decoder); }

fileSlot::fileSlot(fileSlot&& other) noexcept { *this = std::move(other); }

fileSlot& fileSlot::operator=(fileSlot&& other) noexcept {
  if (this == &other) return *this;
  // The slot's own stream is closed first so it does not leak.
  fileSlotClose(this);
  slotKind = other.slotKind;
  remaining = other.remaining;
  bits = other.bits;
  sampleTag = other.sampleTag;
  channels = other.channels;
  sampleRate = other.sampleRate;
  isAdpcm = other.isAdpcm;
  adpcmBlockAlign = other.adpcmBlockAlign;
  dataStart = other.dataStart;
  total = other.total;
  // The stream is taken out of other, so closing other below cannot fclose it.
  file = std::exchange(other.file, nullptr);
  symbols = std::move(other.symbols);
  adpcm = other.adpcm;
  ogg = std::move(other.ogg);
  oggEnded = other.oggEnded;
  openProblem = other.openProblem;
  // This leaves other as a closed slot. Its stream and decoder are gone already, so nothing is
  // closed twice.
  fileSlotClose(&other);
  return *this;
}

fileSlot::~fileSlot() { fileSlotClose(this); }

namespace {

bool hasExtension(const char* path, const char* ext) {
  size_t n = strlen(path);
  // The last four characters are compared ignoring case, so "Loop.WAV" matches. A path that is
  // only ".wav" does not.
  return n > 4 && strcasecmp(path + n - 4, ext) == 0;
}

void resetSlot(fileSlot* slot) {
  // Sample kind with 0 bits is the raw 32-bit float reading that every file falls back to.
  slot->slotKind = kSlotSample;
  slot->bits = 0;
  slot->sampleTag = 0;
  slot->channels = 0;
  slot->sampleRate = 0;
  slot->isAdpcm = 0;
  slot->adpcmBlockAlign = 0;
  slot->remaining = 0;
  slot->dataStart = 0;
  slot->total = 0;
  slot->oggEnded = 0;
  slot->openProblem = nullptr;
  slot->symbols.clear();
  adpcmReset(&slot->adpcm);
  // The decoder never owns the file, so this cannot close it twice.
  slot->ogg.reset();
  if (slot->file) fclose(slot->file);
  slot->file = nullptr;
}

bool openOgg(fileSlot* slot) {
  oggDecoder* decoder = oggOpen(slot->file);
  if (!decoder) {
    slot->openProblem = "not an Ogg Vorbis stream";
    return false;
  }
  slot->ogg.reset(decoder);
  slot->channels = oggChannels(decoder);
  slot->sampleRate = oggSampleRate(decoder);
  // Items are counted, not frames: 1000 stereo frames give 2000.
  slot->remaining = oggTotalFrames(decoder) * static_cast<uint32_t>(slot->channels);
  slot->slotKind = kSlotOgg;
  return true;
}

bool openWav(fileSlot* slot, uint64_t size) {
  wavFormat format;
  // A non-null problem means failure. The caller then rewinds and reads raw floats, keeping this
  // text for the report.
  slot->openProblem = wavReadHeader(slot->file, size, &format);
  if (slot->openProblem) return false;
  slot->sampleTag = format.sampleTag;
  slot->isAdpcm = format.isAdpcm;
  slot->adpcmBlockAlign = format.blockAlign;
  slot->channels = format.channels;
  slot->bits = format.bits;
  slot->sampleRate = format.sampleRate;
  slot->remaining = format.items;
  return true;
}

// Past the end of the promised count (trailing chunks of a WAV file are
// still delivered as samples) the count stays at 0 instead of wrapping.
void countDown(fileSlot* slot) {
  if (slot->remaining > 0) --slot->remaining;
}

// Byte by byte without stdio's per-call locking: a slot is only used under
// the host lock, and this is several times faster than fread for 1 to 4
// bytes.
bool readBytes(FILE* f, unsigned char* out, int n) {
  for (int i = 0; i < n; ++i) {
    int c = getc_unlocked(f);
    if (c == EOF) return false;
    out[i] = static_cast<unsigned char>(c);
  }
  return true;
}

bool readSample(fileSlot* slot, double* cell) {
  FILE* f = slot->file;
  unsigned char b[8];
  switch (slot->bits) {
    case 0:
      // Bits 0 means raw little-endian 32-bit floats.
      if (!readBytes(f, b, 4)) return false;
      *cell = std::bit_cast<float>(readLe32(b));
      break;
    case 4: {
      if (!slot->isAdpcm) return false;
      int s;
      if (!adpcmReadSample(&slot->adpcm, f, slot->channels, slot->adpcmBlockAlign, &s)) return false;
      *cell = s < 0 ? s / 32768.0 : s / 32767.0;
      break;
    }
    case 8:
    case 16:
    case 24:
    case 32:
    case 64:
      if (!readBytes(f, b, slot->bits / 8)) return false;
      *cell = wavItemValue(b, slot->sampleTag, slot->bits);
      break;
    default:
      return false;
  }
  countDown(slot);
  return true;
}

bool readOgg(fileSlot* slot, double* cell) {
  float item;
  if (slot->remaining == 0 || !oggReadItem(slot->ogg.get(), &item)) {
    // oggEnded makes file_avail report 0 even when the decoder stopped before the count ran out.
    slot->oggEnded = 1;
    return false;
  }
  --slot->remaining;
  *cell = item;
  return true;
}

}  // namespace

int fileSlotOpen(fileSlot* slot, const char* path, int mode) {
  // The slot is reset first, so a failed open leaves it closed with no stream.
  resetSlot(slot);
  // Runs on the audio thread for a pending file slider: a FIFO or a device
  // picked there is refused without waiting for its other end.
  FILE* file = openRegularStream(path, mode < kOpenWrite ? openFor::reading : openFor::writing);
  if (!file) return 0;
  return fileSlotOpenStream(slot, file, path, mode);
}

int fileSlotOpenStream(fileSlot* slot, FILE* file, const char* path, int mode) {
  resetSlot(slot);
  slot->file = file;
  if (mode >= kOpenWrite) {
    slot->slotKind = kSlotWrite;
    return 1;
  }
  off_t size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : 0;
  // This is the raw-float estimate: a 4000-byte file gives 1000 items. It stays in place when a
  // WAV or Ogg header is rejected. A failed seek gives 0.
  slot->remaining = size > 0 ? static_cast<uint32_t>(size / 4) : 0;
  fseeko(file, 0, SEEK_SET);
  if (mode != kOpenRawFloats) {
    if (hasExtension(path, ".wav")) {
      if (!openWav(slot, size > 0 ? static_cast<uint64_t>(size) : 0)) {
        // After a rejected header the stream is read from byte 0 as raw floats. The error flag is
        // cleared so that reading works.
        fseeko(file, 0, SEEK_SET);
        clearerr(file);
      }
    } else if (hasExtension(path, ".txt")) {
      slot->slotKind = kSlotText;
    } else if (hasExtension(path, ".ogg")) {
      if (openOgg(slot)) {
        slot->total = slot->remaining;
        // An Ogg slot returns early because its rewind goes through the decoder, not through
        // dataStart.
        return 1;
      }
      fseeko(file, 0, SEEK_SET);
      clearerr(file);
    }
  }
  // This is where the header reader left the stream: just past a WAV header, otherwise 0. A rewind
  // seeks back here.
  off_t start = ftello(file);
  slot->dataStart = start > 0 ? start : 0;
  slot->total = slot->remaining;
  return 1;
}

void fileSlotClose(fileSlot* slot) { resetSlot(slot); }

void fileSlotRewind(fileSlot* slot) {
  // Pending text symbols are dropped even when the slot is closed.
  slot->symbols.clear();
  if (!slot->file) return;
  slot->remaining = slot->total;
  if (slot->slotKind == kSlotOgg) {
    slot->oggEnded = 0;
    oggRewind(slot->ogg.get());
    return;
  }
  fseeko(slot->file, slot->dataStart, SEEK_SET);
  clearerr(slot->file);
  adpcmReset(&slot->adpcm);
}

bool fileSlotReadValue(fileSlot* slot, double* cell) {
  if (!slot->file) return false;
  switch (slot->slotKind) {
    case kSlotSample: return readSample(slot, cell);
    case kSlotText: return textReadValue(slot->file, slot->symbols, cell);
    case kSlotOgg: return readOgg(slot, cell);
    default: return false;
  }
}

bool fileSlotWriteValue(fileSlot* slot, double value) {
  if (!slot->file || slot->slotKind != kSlotWrite) return false;
  unsigned char b[4];
  // Each value is narrowed to a 32-bit float and stored little-endian, the format raw reads
  // expect.
  writeLe32(b, std::bit_cast<uint32_t>(static_cast<float>(value)));
  return fwrite(b, 1, 4, slot->file) == 4;
}

// feof is only set by a read that ran past the end. A slot positioned exactly at its end reports
// false until the next read.
bool fileSlotAtEnd(const fileSlot* slot) { return slot->file && feof(slot->file); }
