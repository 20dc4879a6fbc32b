/*
 * Reads and writes RIFF WAVE files for effect data files, looped samples of the file device,
 * offline renders and the headers of recordings. Every reader starts with wavWalkChunks, which
 * locates the first fmt and data chunks, and wavParseFmt, which decodes the common fields and
 * resolves an extensible chunk to its plain sample tag. Each user then applies its own rules on
 * sample format and channel count. Writers build headers with putFmt and putHeader. wavWriter
 * rewrites its header with the real sizes on close, and a render output does so before renaming
 * its temporary file; a render written through to a stream keeps the planned sizes.
 */
#include "effects/wavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "effects/byteOrder.h"
#include "effects/durableFile.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"

// ---- Chunks and the fmt chunk

namespace {

// The tail that every WAVE_FORMAT_EXTENSIBLE sub-format GUID of the plain
// tags shares; its first two bytes carry the plain format tag.
const unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// An extensible fmt chunk: the 16 common bytes, the extension size, valid
// bits, channel mask and the 16-byte GUID.
constexpr size_t kExtensibleFmtBytes = 40;

// Succeeds only when all n bytes arrive; a short read at the end of the file counts as failure.
bool readAt(std::FILE* f, uint64_t offset, unsigned char* out, size_t n) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// The size of a stream, leaving it at its start; 0 when it cannot seek.
uint64_t streamSize(std::FILE* f) {
  // Both ftello's -1 on failure and an empty stream come out as 0.
  const off_t size = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : 0;
  fseeko(f, 0, SEEK_SET);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// RIFF, fmt (with its pad byte), fact when factFrames is given, and the
// data chunk header: the one header layout of every file written.
constexpr size_t headerBytes(size_t fmtSize, bool fact) {
  // Example: a 16-byte PCM fmt without fact gives 12 + 8 + 16 + 0 + 0 + 8 = 44 bytes. The 18-byte
  // float fmt with fact gives 12 + 8 + 18 + 0 + 12 + 8 = 58 bytes.
  return 12 + 8 + fmtSize + (fmtSize & 1) + (fact ? 12 : 0) + 8;
}

// out must hold headerBytes(fmtSize, factFrames != nullptr) bytes. The returned count equals that
// size.
size_t putHeader(unsigned char* out, const unsigned char* fmt, size_t fmtSize, const uint32_t* factFrames,
                 uint32_t riffSize, uint32_t dataSize) {
  unsigned char* p = out;
  std::memcpy(p, "RIFF", 4);
  writeLe32(p + 4, riffSize);
  std::memcpy(p + 8, "WAVE", 4);
  p += 12;
  std::memcpy(p, "fmt ", 4);
  writeLe32(p + 4, static_cast<uint32_t>(fmtSize));
  std::memcpy(p + 8, fmt, fmtSize);
  // RIFF chunks start on even offsets, so an odd fmt body gets a zero pad byte. The size field
  // keeps the unpadded length.
  if (fmtSize & 1) p[8 + fmtSize] = 0;
  p += 8 + fmtSize + (fmtSize & 1);
  if (factFrames) {
    std::memcpy(p, "fact", 4);
    writeLe32(p + 4, 4);
    writeLe32(p + 8, *factFrames);
    p += 12;
  }
  std::memcpy(p, "data", 4);
  writeLe32(p + 4, dataSize);
  return static_cast<size_t>(p + 8 - out);
}

// The 16 bytes every fmt chunk begins with.
void putFmt(unsigned char* p, int tag, int channels, uint32_t rate, int blockAlign, int bits) {
  writeLe16(p, static_cast<uint32_t>(tag));
  writeLe16(p + 2, static_cast<uint32_t>(channels));
  writeLe32(p + 4, rate);
  // The byte rate is rate times blockAlign; for example, 48000 Hz with 8-byte frames gives 384000.
  writeLe32(p + 8, rate * static_cast<uint32_t>(blockAlign));
  writeLe16(p + 12, static_cast<uint32_t>(blockAlign));
  writeLe16(p + 14, static_cast<uint32_t>(bits));
}

}  // namespace

// Returns nullptr when the RIFF/WAVE header is valid, even if fmt or data is missing; callers
// check found. Only the first chunk of each kind is kept.
const char* wavWalkChunks(std::FILE* f, uint64_t fileSize, wavLayout* layout) {
  *layout = wavLayout();
  unsigned char head[12];
  if (!readAt(f, 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return "not a WAV file";
  // A data size past the end of the file (as written by programs streaming
  // to a pipe) means "up to the end", and nothing after it can be found.
  uint64_t pos = 12;
  // The walk stops once both chunks are found, or when fewer than 8 bytes remain for a chunk
  // header. A data size that runs past the file therefore never needs following.
  while (pos + 8 <= fileSize && !(layout->fmt.found && layout->data.found)) {
    unsigned char chunk[8];
    if (!readAt(f, pos, chunk, 8)) return "truncated header";
    const uint32_t size = readLe32(chunk + 4);
    const uint64_t body = pos + 8;
    wavChunk* which = std::memcmp(chunk, "fmt ", 4) == 0 ? &layout->fmt
                      : std::memcmp(chunk, "data", 4) == 0 ? &layout->data
                                                           : nullptr;
    if (which && !which->found) *which = wavChunk{true, body, size};
    // An odd-sized chunk is followed by a pad byte. pos is 64-bit, so adding a 32-bit size cannot
    // wrap it.
    pos = body + size + (size & 1);
  }
  return nullptr;
}

// Reads only the first size bytes of b. The extension fields are taken only when size covers them.
// A non-extensible chunk keeps its format tag as the sample tag.
bool wavParseFmt(const unsigned char* b, size_t size, wavFmt* f) {
  *f = wavFmt();
  if (size < 16) return false;
  f->formatTag = static_cast<int>(readLe16(b));
  f->channels = static_cast<int>(readLe16(b + 2));
  f->sampleRate = readLe32(b + 4);
  f->blockAlign = static_cast<int>(readLe16(b + 12));
  f->bits = static_cast<int>(readLe16(b + 14));
  f->sampleTag = f->formatTag;
  if (f->formatTag != kWavExtensible) return true;
  // The sub-format tag sits at offset 24, in the first two bytes of the GUID, so 26 bytes are
  // enough to name it.
  if (size >= 26) f->subTag = static_cast<int>(readLe16(b + 24));
  // The extension size field at offset 16 must announce at least 22 bytes.
  f->wellFormedExtension = size >= kExtensibleFmtBytes && readLe16(b + 16) >= 22;
  f->standardSubformat = size >= kExtensibleFmtBytes && std::memcmp(b + 26, kSubformatTail, 14) == 0;
  // A sample tag of 0 marks an extensible chunk whose sample format cannot be trusted. Every later
  // format check refuses it.
  f->sampleTag = f->wellFormedExtension && f->standardSubformat ? f->subTag : 0;
  return true;
}

// ---- Data files of effect code

namespace {

// Each ADPCM block starts with a header of 7 bytes per channel holding two
// samples per channel; every other byte holds two samples.
uint32_t adpcmItems(uint32_t dataSize, int blockAlign, int channels) {
  // Example: mono, blockAlign 256 and dataSize 1024 give 4 blocks and 6 * 1 * 4 = 24 extra header
  // bytes, so items = 2 * (1024 - 24) = 2000. A partial last block counts as a whole one.
  if (blockAlign == 0) return static_cast<uint32_t>(2ull * dataSize);
  uint64_t blocks = (static_cast<uint64_t>(dataSize) + blockAlign - 1) / blockAlign;
  uint64_t headerExtra = 6ull * channels * blocks;
  // When the block headers would fill all the data, there are no items.
  if (headerExtra >= dataSize) return 0;
  return static_cast<uint32_t>(2 * (dataSize - headerExtra));
}

// Why a data file's sample format cannot be read, or nullptr.
const char* dataFormatProblem(const wavFmt& fmt) {
  if (fmt.formatTag == kWavExtensible && !fmt.wellFormedExtension) return "malformed extensible fmt chunk";
  if (fmt.formatTag == kWavExtensible && !fmt.standardSubformat) return "unknown extensible sub-format";
  switch (fmt.sampleTag) {
    case kWavPcm:
      if (fmt.bits != 8 && fmt.bits != 16 && fmt.bits != 24 && fmt.bits != 32)
        return "PCM must have 8, 16, 24 or 32 bits";
      break;
    case kWavFloat:
      if (fmt.bits != 32 && fmt.bits != 64) return "float must have 32 or 64 bits";
      break;
    case kWavAdpcm:
      // ADPCM is accepted only under its plain tag. An extensible chunk whose sub-format is ADPCM
      // is refused here.
      if (fmt.formatTag != kWavAdpcm || fmt.bits != 4) return "ADPCM must have 4 bits";
      break;
    default: return "not PCM, float or ADPCM";
  }
  if (fmt.channels != 1 && fmt.channels != 2) return "not 1 or 2 channels";
  return nullptr;
}

}  // namespace

// On success, the stream is left at the first data byte, ready for sequential reads.
const char* wavReadHeader(std::FILE* file, uint64_t fileSize, wavFormat* out) {
  *out = wavFormat();
  wavLayout layout;
  if (const char* why = wavWalkChunks(file, fileSize, &layout)) return why;
  if (!layout.fmt.found) return "no fmt chunk";
  unsigned char body[kExtensibleFmtBytes];
  // At most 40 bytes of the fmt chunk are read; that covers the full extensible layout, and
  // anything longer is ignored.
  const size_t want = layout.fmt.size < sizeof body ? layout.fmt.size : sizeof body;
  wavFmt fmt;
  if (!readAt(file, layout.fmt.offset, body, want) || !wavParseFmt(body, want, &fmt)) return "malformed fmt chunk";
  if (const char* why = dataFormatProblem(fmt)) return why;
  if (!layout.data.found) return "no data chunk";
  if (fseeko(file, static_cast<off_t>(layout.data.offset), SEEK_SET) != 0) return "cannot seek to the data";
  out->sampleTag = fmt.sampleTag;
  out->isAdpcm = fmt.sampleTag == kWavAdpcm;
  out->channels = fmt.channels;
  out->sampleRate = static_cast<int>(fmt.sampleRate);
  out->bits = fmt.bits;
  out->blockAlign = fmt.blockAlign;
  // Items count samples across all channels: 16-bit stereo with 4000 data bytes gives 2000 items.
  // The size is the header's, even when the file holds less.
  out->items = out->isAdpcm ? adpcmItems(layout.data.size, fmt.blockAlign, fmt.channels)
                            : layout.data.size / static_cast<uint32_t>(fmt.bits / 8);
  out->dataStart = layout.data.offset;
  return nullptr;
}

// Integer formats map to about -1..1. An 8-bit 0 gives -1 and 255 gives +1. 16 and 24 bits divide
// negatives and positives differently, so both extremes land on exactly -1 and +1. 32-bit divides
// by 2^31 throughout.
double wavItemValue(const unsigned char* p, int sampleTag, int bits) {
  if (sampleTag == kWavFloat) {
    if (bits == 32) return std::bit_cast<float>(readLe32(p));
    return std::bit_cast<double>(readLe32(p) | static_cast<uint64_t>(readLe32(p + 4)) << 32);
  }
  switch (bits) {
    case 8: return (p[0] - 127.5) * 0.00784313725490196;
    case 16: {
      int s = static_cast<int16_t>(static_cast<uint16_t>(readLe16(p)));
      return s < 0 ? s / 32768.0 : s / 32767.0;
    }
    case 24: {
      // Assembles the three bytes in the low 24 bits, then shifts them up and back so the sign
      // spreads. The bytes 00 00 80 give -8388608, which maps to -1.
      int32_t v = static_cast<int32_t>((readLe16(p) | static_cast<uint32_t>(p[2]) << 16) << 8) >> 8;
      return v < 0 ? v / 8388608.0 : v / 8388607.0;
    }
    default: return static_cast<int32_t>(readLe32(p)) / 2147483648.0;
  }
}

// ---- The file device

namespace {

// Unlike wavItemValue, the integer formats use one divisor for both signs: an 8-bit 128 gives
// exactly 0. 24-bit samples are built in the top three bytes and scaled like 32-bit ones.
float deviceSample(const unsigned char* p, int format, int bits) {
  if (format == kWavFloat) {
    if (bits == 32) return std::bit_cast<float>(readLe32(p));
    return static_cast<float>(std::bit_cast<double>(readLe32(p) | static_cast<uint64_t>(readLe32(p + 4)) << 32));
  }
  switch (bits) {
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<int16_t>(static_cast<uint16_t>(readLe16(p))) / 32768.0f;
    case 24: return static_cast<int32_t>((p[0] << 8 | p[1] << 16 | static_cast<uint32_t>(p[2]) << 24)) / 2147483648.0f;
    default: return static_cast<int32_t>(readLe32(p)) / 2147483648.0f;
  }
}

// The device takes any channel count, and the sub-format of any extensible
// chunk long enough to name one.
bool deviceReads(const wavFmt& fmt, int* format) {
  *format = fmt.formatTag == kWavExtensible && fmt.subTag ? fmt.subTag : fmt.formatTag;
  // Accepts 8-bit PCM as well, but not ADPCM. An extensible chunk is taken at its sub-format tag
  // without checking the rest of its GUID.
  return fmt.channels > 0 && fmt.sampleRate > 0 &&
         ((*format == kWavPcm && (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32)) ||
          (*format == kWavFloat && (fmt.bits == 32 || fmt.bits == 64)));
}

// Bounds the fmt chunk that readWav copies into its stack buffer.
constexpr uint32_t kMaxDeviceFmt = 1024;

// The output is always interleaved stereo. Mono is copied to both sides, and only the first two
// channels of wider files are kept, because the frame stride skips the others.
bool readWav(const std::string& path, wavData* out, std::string* error) {
  int failure = 0;
  fileHandle f = openRegularFile(path, openFor::reading, &failure);
  if (!f) {
    *error = "cannot open " + path + ": " + fileErrorText(failure);
    return false;
  }
  wavLayout layout;
  // A stream that cannot seek yields size 0. No chunk is then found, and the usable check below
  // refuses the file.
  if (wavWalkChunks(f.get(), streamSize(f.get()), &layout)) {
    *error = path + " is not a WAV file";
    return false;
  }
  unsigned char body[kMaxDeviceFmt];
  wavFmt fmt;
  int format = 0;
  // The samples must follow a fmt chunk that describes them.
  const bool usable = layout.fmt.found && layout.data.found && layout.fmt.offset < layout.data.offset &&
                      layout.fmt.size >= 16 && layout.fmt.size <= kMaxDeviceFmt &&
                      readAt(f.get(), layout.fmt.offset, body, layout.fmt.size) &&
                      wavParseFmt(body, layout.fmt.size, &fmt) && deviceReads(fmt, &format) &&
                      fseeko(f.get(), static_cast<off_t>(layout.data.offset), SEEK_SET) == 0;
  if (!usable) {
    *error = path + " has no sample data Quarvelle can read";
    return false;
  }
  const size_t bytes = static_cast<size_t>(fmt.bits / 8);
  const size_t frameBytes = static_cast<size_t>(fmt.channels) * bytes;
  // A header that claims more than the file holds is read as far as it goes.
  std::vector<unsigned char> raw;
  unsigned char block[65536];
  size_t left = layout.data.size, got;
  // Stops at the end of the file or on a read error, keeping what arrived.
  while (left > 0 && (got = std::fread(block, 1, left < sizeof block ? left : sizeof block, f.get())) > 0) {
    raw.insert(raw.end(), block, block + got);
    left -= got;
  }
  // A trailing partial frame is dropped.
  const size_t frames = raw.size() / frameBytes;
  out->sampleRate = static_cast<int>(fmt.sampleRate);
  out->channels = fmt.channels;
  out->frames.resize(frames * 2);
  for (size_t i = 0; i < frames; i++) {
    const unsigned char* p = raw.data() + i * frameBytes;
    const float l = deviceSample(p, format, fmt.bits);
    const float r = fmt.channels > 1 ? deviceSample(p + bytes, format, fmt.bits) : l;
    out->frames[2 * i] = l;
    out->frames[2 * i + 1] = r;
  }
  return true;
}

}  // namespace

// A file too large for memory is refused like any other unreadable one.
bool readWavFile(const std::string& path, wavData* out, std::string* error) {
  // A bad_alloc from growing raw or frames ends up here. out is reset, so no partial result is
  // left behind.
  try {
    return readWav(path, out, error);
  } catch (const std::bad_alloc&) {
    *out = wavData();
    *error = path + " is too large to loop";
    return false;
  }
}

// Any file already open is finished first, with its header rewritten. The new file starts with a
// header for zero data bytes.
bool wavWriter::open(const std::string& path, int sampleRate) {
  close();
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) return false;
  sampleRate_ = sampleRate;
  dataBytes_ = 0;
  writeHeader();
  return true;
}

// Float data carries the extended fmt chunk (cbSize 0) and a fact chunk,
// as readers expect of any non-PCM WAV.
constexpr size_t kFloatFmtBytes = 18;
constexpr size_t kWriterHeaderBytes = headerBytes(kFloatFmtBytes, true);

void wavWriter::writeHeader() {
  // Caps the recorded data size so that data plus the header's 50 bytes after the RIFF size field
  // stays below 2^32, keeping both size fields within 32 bits.
  const uint32_t limit = 0xFFFFFFF0u - kWriterHeaderBytes;
  const uint32_t data = dataBytes_ > limit ? limit : static_cast<uint32_t>(dataBytes_);
  unsigned char fmt[kFloatFmtBytes];
  // Stereo 32-bit float: 8 bytes per frame, so the byte rate is 8 times the rate.
  putFmt(fmt, kWavFloat, 2, static_cast<uint32_t>(sampleRate_), 8, 32);
  writeLe16(fmt + 16, 0);
  const uint32_t frames = data / 8;
  unsigned char h[kWriterHeaderBytes];
  putHeader(h, fmt, sizeof fmt, &frames, static_cast<uint32_t>(kWriterHeaderBytes - 8) + data, data);
  // Seeking back to the end afterwards lets write keep appending samples after the rewritten
  // header.
  std::fseek(file_.get(), 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_.get());
  std::fseek(file_.get(), 0, SEEK_END);
}

void wavWriter::write(const float* stereo, uint32_t frames) {
  if (!file_) return;
  // Samples are stored little-endian whatever the machine.
  unsigned char out[4096];
  size_t n = 0;
  for (uint32_t i = 0; i < frames * 2; i++) {
    writeLe32(out + n, std::bit_cast<uint32_t>(stereo[i]));
    n += 4;
    // The buffer is written out each time it fills with 4096 bytes, that is, every 512 frames.
    if (n == sizeof out) {
      std::fwrite(out, 1, n, file_.get());
      n = 0;
    }
  }
  if (n) std::fwrite(out, 1, n, file_.get());
  dataBytes_ += static_cast<uint64_t>(frames) * 8;
}

// Rewrites the header with the final data size before closing, so a file that was never closed
// keeps its zero-size header.
void wavWriter::close() {
  if (!file_) return;
  writeHeader();
  file_.reset();
}

// ---- Recordings

int recordedFrameBytes(int nch, int bps) { return bps == kSampleFloat ? nch * 2 : nch * (bps / 8); }

// fileLength is raised to the header size when smaller, so the data size cannot wrap. Float
// recordings are described as 16-bit PCM with 2 bytes per sample, and other widths are rounded
// down to whole bytes.
std::array<unsigned char, kRecordingHeaderBytes> recordingHeader(std::uint64_t fileLength, int srate, int nch,
                                                                  int bps) {
  if (fileLength < kRecordingHeaderBytes) fileLength = kRecordingHeaderBytes;
  const int frameBytes = recordedFrameBytes(nch, bps);
  unsigned char fmt[16];
  putFmt(fmt, kWavPcm, nch, static_cast<uint32_t>(srate), frameBytes, bps == kSampleFloat ? 16 : bps & ~7);
  std::array<unsigned char, kRecordingHeaderBytes> h{};
  putHeader(h.data(), fmt, sizeof fmt, nullptr, static_cast<uint32_t>(fileLength - 8),
            static_cast<uint32_t>(fileLength - kRecordingHeaderBytes));
  return h;
}

// ---- Offline renders

namespace {

// Limits the fmt chunk that a render copies into memory.
constexpr uint32_t kMaxFmtChunk = 1024;
// Large stdio buffers: a render moves hundreds of megabytes in 32 KB steps.
constexpr size_t kStreamBuffer = 1 << 20;

// Fills the format fields from the chunk before validating them. Accepts 16, 24 or 32-bit PCM and
// 32-bit float, with 1 or 2 channels. An empty result means the format is accepted.
std::string describeFormat(wavSampleFormat& f) {
  wavFmt fmt;
  if (!wavParseFmt(f.fmtChunk.data(), f.fmtChunk.size(), &fmt)) return "malformed fmt chunk";
  f.formatTag = fmt.formatTag;
  f.channels = fmt.channels;
  f.blockAlign = fmt.blockAlign;
  f.bitsPerSample = fmt.bits;
  if (fmt.formatTag == kWavExtensible) {
    if (!fmt.wellFormedExtension) return "malformed extensible fmt chunk";
    if (!fmt.standardSubformat) return "unknown extensible subformat";
  }
  const int tag = fmt.sampleTag;
  if (tag == kWavPcm) {
    if (f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
      return std::to_string(f.bitsPerSample) + "-bit PCM is not supported (16, 24 or 32 bits)";
    f.bps = f.bitsPerSample;
  } else if (tag == kWavFloat) {
    if (f.bitsPerSample != 32)
      return std::to_string(f.bitsPerSample) + "-bit float is not supported (32 bits only)";
    f.bps = kSampleFloat;
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "format 0x%04x is not supported (PCM or float only)", tag);
    return text;
  }
  if (f.channels != 1 && f.channels != 2)
    return std::to_string(f.channels) + " channels are not supported (1 or 2)";
  // The rate must fit in an int.
  if (fmt.sampleRate == 0 || fmt.sampleRate > 0x7fffffff) return "malformed fmt chunk (sample rate)";
  f.sampleRate = static_cast<int>(fmt.sampleRate);
  // Example: stereo 24-bit needs a blockAlign of 2 * 24 / 8 = 6. This check also guarantees a
  // blockAlign of at least 2 for the divisions below.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return "malformed fmt chunk (block align)";
  return {};
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

// A directory gets its own message; any other open failure reports the file error.
std::string openWavInput(wavInput& reader, const std::string& path) {
  int failure = 0;
  fileHandle f = openRegularFile(path, openFor::reading, &failure);
  if (!f) {
    struct stat st;
    if (failure == kNotRegularFile && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
    return fileErrorText(failure);
  }
  struct stat st;
  if (fstat(fileno(f.get()), &st) != 0) return errnoText();
  // setvbuf has to come before any other operation on the stream.
  std::setvbuf(f.get(), nullptr, _IOFBF, kStreamBuffer);
  return openWavInputStream(reader, f.release(), static_cast<uint64_t>(st.st_size));
}

// The reader takes the stream first, so it owns the stream on every return, failures included.
std::string openWavInputStream(wavInput& reader, std::FILE* f, uint64_t fileSize) {
  reader.file.reset(f);
  reader.format = wavSampleFormat{};
  reader.frames = reader.framesLeft = reader.framesPromised = 0;

  wavLayout layout;
  if (const char* why = wavWalkChunks(f, fileSize, &layout)) return why;
  const wavChunk& fmt = layout.fmt;
  if (!fmt.found) return "no fmt chunk (not a WAV file)";
  // The whole fmt chunk must lie inside the file.
  if (fmt.size < 16 || fmt.size > kMaxFmtChunk || fmt.offset + fmt.size > fileSize) return "malformed fmt chunk";
  reader.format.fmtChunk.resize(fmt.size);
  if (!readAt(f, fmt.offset, reader.format.fmtChunk.data(), fmt.size)) return "truncated header";
  std::string bad = describeFormat(reader.format);
  if (!bad.empty()) return bad;
  const wavChunk& data = layout.data;
  if (!data.found) return "no data chunk";
  // Data claimed past the end of the file is clipped. Because the walk only accepts a header that
  // fits, data.offset never exceeds fileSize.
  const uint64_t dataBytes = data.offset + data.size <= fileSize ? data.size : fileSize - data.offset;
  if (fseeko(f, static_cast<off_t>(data.offset), SEEK_SET) != 0) return errnoText();
  reader.frames = reader.framesLeft = dataBytes / reader.format.blockAlign;
  // framesPromised keeps what the header claimed, while frames and framesLeft count what the file
  // actually holds.
  reader.framesPromised = data.size / reader.format.blockAlign;
  return {};
}

// buffer must hold frames * blockAlign bytes. Returns the number of frames read, 0 once none are
// left, and -1 on a read error.
long long readWavFrames(wavInput& reader, unsigned char* buffer, long long frames) {
  if (!reader.file || frames <= 0) return 0;
  if (static_cast<uint64_t>(frames) > reader.framesLeft) frames = static_cast<long long>(reader.framesLeft);
  const size_t got = std::fread(buffer, reader.format.blockAlign, static_cast<size_t>(frames), reader.file.get());
  if (got < static_cast<size_t>(frames)) {
    if (std::ferror(reader.file.get())) return -1;
    reader.framesLeft = 0;  // the file got shorter under us
    return static_cast<long long>(got);
  }
  reader.framesLeft -= got;
  return static_cast<long long>(got);
}

namespace {

// RIFF, fmt (as read), fact for anything but plain PCM, data header.
std::vector<unsigned char> headerFor(const wavSampleFormat& format, uint64_t frames, uint64_t dataBytes) {
  const size_t fmtSize = format.fmtChunk.size();
  const bool fact = format.formatTag != kWavPcm;
  std::vector<unsigned char> h(headerBytes(fmtSize, fact));
  // The RIFF size counts the pad byte that follows odd data, while the data size does not.
  const uint64_t riffSize = h.size() - 8 + dataBytes + (dataBytes & 1);
  // The fact chunk holds 32 bits, so frame counts are truncated to that width.
  const uint32_t factFrames = static_cast<uint32_t>(frames);
  putHeader(h.data(), format.fmtChunk.data(), fmtSize, fact ? &factFrames : nullptr,
            static_cast<uint32_t>(riffSize), static_cast<uint32_t>(dataBytes));
  return h;
}

}  // namespace

// An output that was never finished is closed, and its temporary file is removed.
wavOutput::~wavOutput() { abandonWavOutput(*this); }

std::string createWavOutput(wavOutput& writer, const std::string& path, const wavSampleFormat& format,
                      uint64_t frames, wavTarget target) {
  abandonWavOutput(writer);
  writer.finalPath = path;
  writer.format = format;
  writer.dataBytes = 0;
  const uint64_t planned = frames * static_cast<uint64_t>(format.blockAlign);
  // Example: a 16-byte PCM fmt has a 44-byte header. At 4 bytes per frame, 1073741813 frames give
  // 44 + 4294967252 = 4294967296 bytes, which is refused.
  if (headerBytes(format.fmtChunk.size(), format.formatTag != kWavPcm) + planned > 0xFFFFFFFFull)
    return "too large for a WAV file";

  writer.target = target;
  if (target == wavTarget::writeThrough) {
    // O_NONBLOCK is not used: a FIFO waits for its reader, as for any writer.
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errnoText();
    writer.file.reset(fdopen(fd, "wb"));
    // fdopen did not take the descriptor, so it is closed here.
    if (!writer.file) {
      std::string why = errnoText();
      close(fd);
      return why;
    }
  } else {
    // The temporary file sits next to the target so that the final rename
    // stays within one file system.
    const size_t slash = path.rfind('/');
    // A path ending in a slash names no file.
    if (path.substr(slash == std::string::npos ? 0 : slash + 1).empty()) return "is a directory";
    writer.tempPath = durableTempPath(path);
    if (writer.tempPath.empty()) return errnoText();
    durableKeepMode(writer.tempPath, path);
    writer.file.reset(std::fopen(writer.tempPath.c_str(), "wb"));
    if (!writer.file) {
      std::string why = errnoText();
      // Removes the temporary file that was just named.
      abandonWavOutput(writer);
      return why;
    }
  }
  std::setvbuf(writer.file.get(), nullptr, _IOFBF, kStreamBuffer);
  // The header is written again with the real sizes when the file is done.
  const std::vector<unsigned char> h = headerFor(format, frames, planned);
  // For writeThrough, these planned sizes are final; otherwise finishWavOutput overwrites them.
  if (std::fwrite(h.data(), 1, h.size(), writer.file.get()) != h.size()) return errnoText();
  return {};
}

// buffer holds frames * blockAlign bytes in the byte order the file stores.
std::string writeWavFrames(wavOutput& writer, const unsigned char* buffer, long long frames) {
  if (!writer.file) return "not open";
  if (frames <= 0) return {};
  const size_t n = static_cast<size_t>(frames);
  if (std::fwrite(buffer, writer.format.blockAlign, n, writer.file.get()) != n) return errnoText();
  writer.dataBytes += n * writer.format.blockAlign;
  return {};
}

std::string finishWavOutput(wavOutput& writer) {
  if (!writer.file) return "not open";
  std::FILE* f = writer.file.get();
  // The pad byte after odd data is not added to dataBytes; headerFor accounts for it in the RIFF
  // size.
  if (writer.dataBytes & 1) std::fputc(0, f);
  if (writer.target == wavTarget::writeThrough) {
    // A stream cannot go back to its header, which was written with the
    // planned sizes.
    if (std::fflush(f) != 0) return errnoText();
    if (std::fclose(writer.file.release()) != 0) return errnoText();
    return {};
  }
  const uint64_t frames = writer.dataBytes / writer.format.blockAlign;
  const std::vector<unsigned char> h = headerFor(writer.format, frames, writer.dataBytes);
  // The data is flushed and synced before the rename, so the renamed file already holds its data
  // and final header.
  if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), f) != h.size() ||
      std::fflush(f) != 0 || fsync(fileno(f)) != 0)
    return errnoText();
  if (std::fclose(writer.file.release()) != 0) return errnoText();
  // The rename replaces any file at the final path. Clearing tempPath afterwards keeps
  // abandonWavOutput from deleting the finished file.
  if (std::rename(writer.tempPath.c_str(), writer.finalPath.c_str()) != 0) return errnoText();
  writer.tempPath.clear();
  return {};
}

// A writeThrough output has no temporary path, so it is only closed, and whatever reached the
// target stays there.
void abandonWavOutput(wavOutput& writer) {
  writer.file.reset();
  if (!writer.tempPath.empty()) unlink(writer.tempPath.c_str());
  writer.tempPath.clear();
}

// Converts samples between the stored little-endian order and the machine's order. On
// little-endian machines it does nothing; elsewhere it reverses each 16 or 32-bit sample in place.
void swapSampleBytes(unsigned char* buffer, long long samples, int bps) {
  if constexpr (std::endian::native == std::endian::little) {
    (void)buffer, (void)samples, (void)bps;
  } else {
    const int width = bps / 8;
    if (width != 2 && width != 4) return;  // 24-bit data keeps its stored order
    for (long long i = 0; i < samples; i++) {
      unsigned char* p = buffer + i * width;
      for (int a = 0, b = width - 1; a < b; a++, b--) std::swap(p[a], p[b]);
    }
  }
}
