/*
 * Loads a whole WAV file into memory as interleaved stereo floats, and writes stereo 32-bit float
 * WAV files. readWav walks the RIFF chunks, remembers the last accepted fmt chunk and converts the
 * first data chunk it meets. readWavFile wraps it so that an allocation failure becomes an
 * ordinary error. wavWriter writes a placeholder header on open and appends samples with write. On
 * close it rewrites the header from the byte count.
 */
#include "app/wavFile.h"
#include "effects/fileHandle.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The top byte is widened to unsigned before its shift, so bit 31 is not shifted into a signed
// int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

float sampleAt(const unsigned char* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      uint32_t u = le32(p);
      std::memcpy(&f, &u, 4);
      return f;
    }
    uint64_t u = le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<int16_t>(le16(p)) / 32768.0f;
    // The three bytes go into the top of a 32-bit word, so the sign comes from the last byte. For
    // example, bytes 00 00 80 give 0x80000000, which is -1.0.
    case 24: return static_cast<int32_t>((p[0] << 8 | p[1] << 16 | static_cast<uint32_t>(p[2]) << 24)) / 2147483648.0f;
    default: return static_cast<int32_t>(le32(p)) / 2147483648.0f;
  }
}

}  // namespace

static bool readWav(const std::string& path, wavData* out, std::string* error);

// A file too large for memory is refused like any other unreadable one.
bool readWavFile(const std::string& path, wavData* out, std::string* error) {
  try {
    return readWav(path, out, error);
  } catch (const std::bad_alloc&) {
    *out = wavData();
    *error = path + " is too large to loop";
    return false;
  }
}

static bool readWav(const std::string& path, wavData* out, std::string* error) {
  fileHandle f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  unsigned char riff[12];
  if (std::fread(riff, 1, 12, f.get()) != 12 || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4)) {
    *error = path + " is not a WAV file";
    return false;
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  unsigned char chunk[8];
  while (std::fread(chunk, 1, 8, f.get()) == 8) {
    const uint32_t size = le32(chunk + 4);
    // An fmt chunk outside 16 to 1024 bytes falls through and is skipped like an unknown chunk,
    // leaving any earlier format in place.
    if (!std::memcmp(chunk, "fmt ", 4) && size >= 16 && size <= 1024) {
      unsigned char fmt[1024];
      if (std::fread(fmt, 1, size, f.get()) != size) break;
      format = le16(fmt);
      channels = le16(fmt + 2);
      rate = le32(fmt + 4);
      bits = le16(fmt + 14);
      // For the extensible format, the tag is taken from the subformat's first two bytes at offset
      // 24.
      if (format == kFormatExtensible && size >= 26) format = le16(fmt + 24);
      // The pad byte of an odd-sized chunk is consumed so that the next chunk header lines up.
      if (size & 1) std::fgetc(f.get());
      haveFormat = true;
      continue;
    }
    if (!std::memcmp(chunk, "data", 4)) {
      const bool usable = haveFormat && channels > 0 && rate > 0 &&
                          ((format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                           (format == kFormatFloat && (bits == 32 || bits == 64)));
      if (!usable) break;
      const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
      // A header that claims more than the file holds is read as far as it goes.
      std::vector<unsigned char> raw;
      unsigned char block[65536];
      size_t left = size, got;
      while (left > 0 && (got = std::fread(block, 1, left < sizeof block ? left : sizeof block, f.get())) > 0) {
        raw.insert(raw.end(), block, block + got);
        left -= got;
      }
      // A trailing partial frame is dropped. The first data chunk ends the search whether or not
      // it is usable.
      const size_t frames = raw.size() / frameBytes;
      out->sampleRate = static_cast<int>(rate);
      out->channels = channels;
      out->frames.resize(frames * 2);
      for (size_t i = 0; i < frames; i++) {
        const unsigned char* p = raw.data() + i * frameBytes;
        const float l = sampleAt(p, format, bits);
        // A mono file copies its left sample to the right. Channels past the second are passed
        // over by the frame stride.
        const float r = channels > 1 ? sampleAt(p + bits / 8, format, bits) : l;
        out->frames[2 * i] = l;
        out->frames[2 * i + 1] = r;
      }
      return true;
    }
    // Skip any other chunk (padded to an even size).
    if (std::fseek(f.get(), static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) break;
  }
  *error = path + " has no sample data Quarvelle can read";
  return false;
}

bool wavWriter::open(const std::string& path, int sampleRate) {
  // Closing first finalises any file that is already open, so one writer can be reused.
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  sampleRate_ = sampleRate;
  dataBytes_ = 0;
  writeHeader();
  return true;
}

// Float data carries the extended fmt chunk (cbSize 0) and a fact chunk,
// as readers expect of any non-PCM WAV.
constexpr size_t kHeaderBytes = 58;

void wavWriter::writeHeader() {
  // The 58 bytes are 12 of RIFF header, 26 of fmt chunk with its 18-byte body, 12 of fact chunk
  // and 8 of data chunk header.
  unsigned char h[kHeaderBytes];
  // The data size is capped so that the RIFF size, which is the data plus 50 header bytes, still
  // fits in 32 bits.
  const uint32_t limit = 0xFFFFFFF0u - kHeaderBytes;
  const uint32_t data = dataBytes_ > limit ? limit : static_cast<uint32_t>(dataBytes_);
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, static_cast<uint32_t>(kHeaderBytes - 8) + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 18);
  put16(h + 20, kFormatFloat);
  put16(h + 22, 2);
  put32(h + 24, static_cast<uint32_t>(sampleRate_));
  // The byte rate is the sample rate times 8, since each frame is two 4-byte floats. The block
  // align is 8, the sample size 32 bits and cbSize 0.
  put32(h + 28, static_cast<uint32_t>(sampleRate_) * 8);
  put16(h + 32, 8);
  put16(h + 34, 32);
  put16(h + 36, 0);
  std::memcpy(h + 38, "fact", 4);
  put32(h + 42, 4);
  put32(h + 46, data / 8);
  std::memcpy(h + 50, "data", 4);
  put32(h + 54, data);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, kHeaderBytes, file_);
  std::fseek(file_, 0, SEEK_END);
}

void wavWriter::write(const float* stereo, uint32_t frames) {
  if (!file_) return;
  // Samples are stored little-endian whatever the machine.
  unsigned char out[4096];
  size_t n = 0;
  for (uint32_t i = 0; i < frames * 2; i++) {
    uint32_t u;
    std::memcpy(&u, &stereo[i], 4);
    put32(out + n, u);
    n += 4;
    // The buffer is written out every 1024 samples, which is the size of the local buffer.
    if (n == sizeof out) {
      std::fwrite(out, 1, n, file_);
      n = 0;
    }
  }
  if (n) std::fwrite(out, 1, n, file_);
  dataBytes_ += static_cast<uint64_t>(frames) * 8;
}

void wavWriter::close() {
  if (!file_) return;
  writeHeader();
  std::fclose(file_);
  file_ = nullptr;
}
