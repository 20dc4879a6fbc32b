/*
 * Streams WAV audio in and out in whole frames, keeping the sample bytes as stored. openWavInput
 * checks that the path is a regular file and hands it to openWavInputStream. That function walks
 * the chunks, checks the format with describeFormat and leaves the file at the first data byte,
 * and readWavFrames then reads until the counted data runs out. createWavOutput writes into a
 * hidden temporary file beside the target, starting with a header sized for the planned frames,
 * and writeWavFrames appends to it. finishWavOutput rewrites the header, syncs the file and
 * renames it over the target, while abandonWavOutput removes an unfinished file.
 */
#include "app/wavStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace {

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// The tail that every WAVE_FORMAT_EXTENSIBLE subformat GUID shares; its
// first two bytes carry the plain format tag.
const unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint32_t kMaxFmtChunk = 1024;
// Large stdio buffers: a render moves hundreds of megabytes in 32 KB steps.
constexpr size_t kStreamBuffer = 1 << 20;

// Fills the format fields from the raw fmt chunk and returns an empty string when the format can
// be streamed, otherwise the reason. The fields are set even when it fails. The offsets are: tag
// at 0, channels at 2, rate at 4, block align at 12 and bits at 14.
std::string describeFormat(wavSampleFormat& f) {
  const std::vector<unsigned char>& b = f.fmtChunk;
  if (b.size() < 16) return "malformed fmt chunk";
  f.formatTag = le16(&b[0]);
  f.channels = le16(&b[2]);
  const uint32_t rate = le32(&b[4]);
  f.blockAlign = le16(&b[12]);
  f.bitsPerSample = le16(&b[14]);
  int tag = f.formatTag;
  if (tag == 0xFFFE) {
    // An extensible chunk needs 40 bytes and an extension size of at least 22 at offset 16. Its
    // real tag is the subformat's first two bytes at offset 24, while formatTag keeps the
    // extensible tag.
    if (b.size() < 40 || le16(&b[16]) < 22) return "malformed extensible fmt chunk";
    if (std::memcmp(&b[26], kSubformatTail, sizeof kSubformatTail) != 0)
      return "unknown extensible subformat";
    tag = le16(&b[24]);
  }
  if (tag == 1) {
    if (f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
      return std::to_string(f.bitsPerSample) + "-bit PCM is not supported (16, 24 or 32 bits)";
    f.bps = f.bitsPerSample;
  } else if (tag == 3) {
    if (f.bitsPerSample != 32)
      return std::to_string(f.bitsPerSample) + "-bit float is not supported (32 bits only)";
    f.bps = 33;
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "format 0x%04x is not supported (PCM or float only)", tag);
    return text;
  }
  if (f.channels != 1 && f.channels != 2)
    return std::to_string(f.channels) + " channels are not supported (1 or 2)";
  if (rate == 0 || rate > 0x7fffffff) return "malformed fmt chunk (sample rate)";
  f.sampleRate = static_cast<int>(rate);
  // The block align must match exactly, for example 6 for stereo 24-bit. That makes it at least 2,
  // and the frame arithmetic divides by it.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return "malformed fmt chunk (block align)";
  return {};
}

// This must be called straight after the failing call, before anything else can change errno; that
// is why the fstat reason is taken before fclose.
std::string errnoText() { return std::strerror(errno); }

}  // namespace

wavInput::~wavInput() {
  if (file) std::fclose(file);
}

std::string openWavInput(wavInput& reader, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errnoText();
  struct stat st;
  if (fstat(fileno(f), &st) != 0) {
    std::string why = errnoText();
    std::fclose(f);
    return why;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fclose(f);
    return S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
  }
  std::setvbuf(f, nullptr, _IOFBF, kStreamBuffer);
  return openWavInputStream(reader, f, static_cast<uint64_t>(st.st_size));
}

std::string openWavInputStream(wavInput& reader, std::FILE* f, uint64_t fileSize) {
  if (reader.file) std::fclose(reader.file);
  // From here the reader owns f whether or not opening succeeds; the destructor or the next open
  // closes it.
  reader.file = f;
  reader.format = wavSampleFormat{};
  reader.frames = reader.framesLeft = 0;

  unsigned char head[12];
  if (std::fread(head, 1, 12, f) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return "not a WAV file";

  // Walk the chunks for "fmt " and "data"; chunk bodies are padded to an
  // even length. A data size past the end of the file (as written by
  // programs streaming to a pipe) means "up to the end".
  bool haveFmt = false, haveData = false;
  uint64_t dataOffset = 0, dataBytes = 0;
  uint64_t pos = 12;
  while (pos + 8 <= fileSize && !(haveFmt && haveData)) {
    unsigned char chunk[8];
    // Each chunk header is sought explicitly, so the stream position left by reading a body does
    // not matter.
    if (fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8)
      return "truncated header";
    const uint32_t size = le32(chunk + 4);
    const uint64_t body = pos + 8;
    // Only the first fmt chunk and the first data chunk count; repeats are skipped.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt) {
      if (size < 16 || size > kMaxFmtChunk || body + size > fileSize) return "malformed fmt chunk";
      reader.format.fmtChunk.resize(size);
      if (std::fread(reader.format.fmtChunk.data(), 1, size, f) != size) return "truncated header";
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      haveData = true;
      dataOffset = body;
      // Example: a file size of 1000, a body at 100 and a claimed size of 0xFFFFFFFF give 900 data
      // bytes, and the walk stops there.
      dataBytes = body + size <= fileSize ? size : fileSize - body;
      if (body + size > fileSize) break;
    }
    pos = body + size + (size & 1);
  }
  // The checks run in this order, so a bad format is reported before a missing data chunk.
  if (!haveFmt) return "no fmt chunk (not a WAV file)";
  std::string bad = describeFormat(reader.format);
  if (!bad.empty()) return bad;
  if (!haveData) return "no data chunk";
  if (fseeko(f, static_cast<off_t>(dataOffset), SEEK_SET) != 0) return errnoText();
  reader.frames = reader.framesLeft = dataBytes / reader.format.blockAlign;
  return {};
}

long long readWavFrames(wavInput& reader, unsigned char* buffer, long long frames) {
  if (!reader.file || frames <= 0) return 0;
  // Reads never go past the data counted at open, so trailing chunks are not taken as audio.
  if (static_cast<uint64_t>(frames) > reader.framesLeft) frames = static_cast<long long>(reader.framesLeft);
  const size_t got = std::fread(buffer, reader.format.blockAlign, static_cast<size_t>(frames), reader.file);
  if (got < static_cast<size_t>(frames)) {
    // A read error gives -1. A short read without an error ends the stream, so later calls return
    // 0.
    if (std::ferror(reader.file)) return -1;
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
  const bool fact = format.formatTag != 1;
  // The header is 12 + 8 + the fmt body with its pad + 12 for the fact chunk + 8. A plain PCM
  // stream with a 16-byte fmt chunk gives 44 bytes.
  std::vector<unsigned char> h(12 + 8 + fmtSize + (fmtSize & 1) + (fact ? 12 : 0) + 8, 0);
  const uint64_t riffSize = h.size() - 8 + dataBytes + (dataBytes & 1);
  unsigned char* p = h.data();
  std::memcpy(p, "RIFF", 4);
  put32(p + 4, static_cast<uint32_t>(riffSize));
  std::memcpy(p + 8, "WAVE", 4);
  p += 12;
  std::memcpy(p, "fmt ", 4);
  put32(p + 4, static_cast<uint32_t>(fmtSize));
  std::memcpy(p + 8, format.fmtChunk.data(), fmtSize);
  p += 8 + fmtSize + (fmtSize & 1);
  if (fact) {
    std::memcpy(p, "fact", 4);
    put32(p + 4, 4);
    put32(p + 8, static_cast<uint32_t>(frames));
    p += 12;
  }
  std::memcpy(p, "data", 4);
  put32(p + 4, static_cast<uint32_t>(dataBytes));
  return h;
}

}  // namespace

wavOutput::~wavOutput() { abandonWavOutput(*this); }

std::string createWavOutput(wavOutput& writer, const std::string& path, const wavSampleFormat& format,
                      uint64_t frames) {
  abandonWavOutput(writer);
  writer.finalPath = path;
  writer.format = format;
  writer.dataBytes = 0;
  const uint64_t planned = frames * static_cast<uint64_t>(format.blockAlign);
  // This is checked here because headerFor truncates its sizes to 32 bits.
  if (headerFor(format, frames, planned).size() + planned > 0xFFFFFFFFull)
    return "too large for a WAV file";

  // The temporary file sits next to the target so that the final rename
  // stays within one file system.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return "is a directory";
  std::string temp = dir + "." + base + ".XXXXXX";
  // mkstemp replaces the six X characters in place, so temp then holds the actual name.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return errnoText();
  writer.tempPath = temp;
  // mkstemp makes the file private; the result gets the usual permissions.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so it is set to 0 and put straight back. With a mask of
  // 022 the file ends up as 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  writer.file = fdopen(fd, "wb");
  if (!writer.file) {
    std::string why = errnoText();
    // fdopen failed, so the descriptor is still ours to close, and abandonWavOutput then deletes
    // the temporary file.
    close(fd);
    abandonWavOutput(writer);
    return why;
  }
  std::setvbuf(writer.file, nullptr, _IOFBF, kStreamBuffer);
  // The header is written again with the real sizes when the file is done.
  const std::vector<unsigned char> h = headerFor(format, frames, planned);
  // On a failed write the temporary path stays recorded, so abandonWavOutput or the destructor
  // still removes the file.
  if (std::fwrite(h.data(), 1, h.size(), writer.file) != h.size()) return errnoText();
  return {};
}

std::string writeWavFrames(wavOutput& writer, const unsigned char* buffer, long long frames) {
  if (!writer.file) return "not open";
  if (frames <= 0) return {};
  const size_t n = static_cast<size_t>(frames);
  if (std::fwrite(buffer, writer.format.blockAlign, n, writer.file) != n) return errnoText();
  writer.dataBytes += n * writer.format.blockAlign;
  return {};
}

std::string finishWavOutput(wavOutput& writer) {
  if (!writer.file) return "not open";
  // Odd-length data is padded to an even size, as RIFF chunk bodies are.
  if (writer.dataBytes & 1) std::fputc(0, writer.file);
  const uint64_t frames = writer.dataBytes / writer.format.blockAlign;
  const std::vector<unsigned char> h = headerFor(writer.format, frames, writer.dataBytes);
  // The rewritten header has the same length as the first one, because the fmt chunk and the fact
  // choice are unchanged, so it overwrites only the header. The sync comes before the rename so
  // that the renamed file holds its data.
  if (std::fflush(writer.file) != 0 || std::fseek(writer.file, 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), writer.file) != h.size() || std::fflush(writer.file) != 0 ||
      fsync(fileno(writer.file)) != 0)
    return errnoText();
  std::FILE* f = writer.file;
  // The file pointer is cleared before fclose, so a failed close is not followed by a second one
  // in abandonWavOutput.
  writer.file = nullptr;
  if (std::fclose(f) != 0) return errnoText();
  if (std::rename(writer.tempPath.c_str(), writer.finalPath.c_str()) != 0) return errnoText();
  // The temporary path is kept when the rename fails, so the file is still removed later. Clearing
  // it on success leaves the destructor nothing to unlink.
  writer.tempPath.clear();
  return {};
}

void abandonWavOutput(wavOutput& writer) {
  if (writer.file) std::fclose(writer.file);
  writer.file = nullptr;
  if (!writer.tempPath.empty()) unlink(writer.tempPath.c_str());
  writer.tempPath.clear();
}

void swapSampleBytes(unsigned char* buffer, long long samples, int bps) {
  if constexpr (std::endian::native == std::endian::little) {
    (void)buffer, (void)samples, (void)bps;
  } else {
    const int width = bps / 8;
    if (width != 2 && width != 4) return;  // 24-bit data keeps its stored order
    // samples counts single samples, not frames. Each one is reversed in place, so the bytes AB of
    // a 16-bit sample become BA.
    for (long long i = 0; i < samples; i++) {
      unsigned char* p = buffer + i * width;
      for (int a = 0, b = width - 1; a < b; a++, b--) std::swap(p[a], p[b]);
    }
  }
}
