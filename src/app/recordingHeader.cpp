/*
 * Builds the RIFF/WAVE PCM header that opens a recording, from the file's total length and its
 * format. Every field is written byte by byte in little-endian order, so the bytes come out the
 * same on any machine. recordedFrameBytes gives the stored width of one frame, which sets the
 * header's rates and is also used to size the recording buffer.
 */
#include "app/recordingHeader.h"

#include <cstring>

namespace {

void putLe16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void putLe32(unsigned char* p, std::uint32_t v) {
  putLe16(p, v);
  putLe16(p + 2, v >> 16);
}

}  // namespace

// bps 33 is stored as two bytes per sample, and other widths as whole bytes: nch 2 with bps 24
// gives 6.
int recordedFrameBytes(int nch, int bps) { return bps == 33 ? nch * 2 : nch * (bps / 8); }

std::array<unsigned char, kRecordingHeaderBytes> recordingHeader(std::uint64_t fileLength, int srate, int nch,
                                                                  int bps) {
  // Clamped so that both size fields below stay non-negative instead of wrapping.
  if (fileLength < kRecordingHeaderBytes) fileLength = kRecordingHeaderBytes;
  std::array<unsigned char, kRecordingHeaderBytes> h{};
  unsigned char* p = h.data();
  const int frameBytes = recordedFrameBytes(nch, bps);
  std::memcpy(p, "RIFF", 4);
  // Both sizes follow from one length: a 4044-byte file gives 4036 here and 4000 at offset 40.
  putLe32(p + 4, static_cast<std::uint32_t>(fileLength - 8));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  putLe32(p + 16, 16);
  putLe16(p + 20, 1);
  putLe16(p + 22, static_cast<std::uint32_t>(nch));
  putLe32(p + 24, static_cast<std::uint32_t>(srate));
  putLe32(p + 28, static_cast<std::uint32_t>(frameBytes) * static_cast<std::uint32_t>(srate));
  putLe16(p + 32, static_cast<std::uint32_t>(frameBytes));
  putLe16(p + 34, static_cast<std::uint32_t>(bps == 33 ? 16 : bps & ~7));
  std::memcpy(p + 36, "data", 4);
  putLe32(p + 40, static_cast<std::uint32_t>(fileLength - kRecordingHeaderBytes));
  return h;
}
