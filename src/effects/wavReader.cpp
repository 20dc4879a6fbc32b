// Only what a data file needs: the format, the channel count, the rate and
// where the samples start. Everything unsupported fails, and the caller then
// reads the file as raw floats.
#include "effects/wavReader.h"

#include <cstring>

namespace {

bool readBytes(FILE* file, unsigned char* out, size_t n) { return fread(out, 1, n, file) == n; }

uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Chunks are padded to an even size.
bool skipBytes(FILE* file, uint64_t n) {
  return n == 0 || fseeko(file, static_cast<off_t>(n), SEEK_CUR) == 0;
}

// Skips chunks until one with the identifier id; its size goes to *size.
bool findChunk(FILE* file, const char* id, uint32_t* size) {
  unsigned char header[8];
  for (;;) {
    if (!readBytes(file, header, 8)) return false;
    *size = le32(header + 4);
    if (memcmp(header, id, 4) == 0) return true;
    if (!skipBytes(file, *size + (*size & 1ull))) return false;
  }
}

bool readFormat(FILE* file, wavFormat* f) {
  uint32_t size;
  if (!findChunk(file, "fmt ", &size) || size < 16) return false;
  unsigned char fmt[16];
  if (!readBytes(file, fmt, 16)) return false;
  int tag = static_cast<int>(le16(fmt));
  f->channels = static_cast<int>(le16(fmt + 2));
  f->sampleRate = static_cast<int>(le32(fmt + 4));
  f->blockAlign = static_cast<int>(le16(fmt + 12));
  f->bits = static_cast<int>(le16(fmt + 14));
  if (tag != 1 && tag != 2) return false;
  f->isAdpcm = tag == 2;
  if (f->channels != 1 && f->channels != 2) return false;
  if (f->isAdpcm ? f->bits != 4 : f->bits != 8 && f->bits != 16 && f->bits != 24) return false;
  return skipBytes(file, size + (size & 1ull) - 16);
}

// Each ADPCM block starts with a header of 7 bytes per channel holding two
// samples per channel; every other byte holds two samples.
uint32_t adpcmItems(uint32_t dataSize, int blockAlign, int channels) {
  if (blockAlign == 0) return static_cast<uint32_t>(2ull * dataSize);
  uint64_t blocks = (static_cast<uint64_t>(dataSize) + blockAlign - 1) / blockAlign;
  uint64_t headerExtra = 6ull * channels * blocks;
  if (headerExtra >= dataSize) return 0;
  return static_cast<uint32_t>(2 * (dataSize - headerExtra));
}

}  // namespace

bool wavReadHeader(FILE* file, wavFormat* f) {
  unsigned char riff[12];
  if (!readBytes(file, riff, 12) || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  if (!readFormat(file, f)) return false;
  uint32_t dataSize;
  if (!findChunk(file, "data", &dataSize)) return false;
  f->items = f->isAdpcm ? adpcmItems(dataSize, f->blockAlign, f->channels) : dataSize / (f->bits / 8);
  return true;
}
