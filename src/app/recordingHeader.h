// The 44-byte RIFF/WAVE header of a recording: integer PCM, every number
// little-endian, one data chunk that runs from byte 44 to the end of the
// file. Float audio is recorded as 16-bit integers and announced as such.
#pragma once

#include <array>
#include <cstdint>

constexpr int kRecordingHeaderBytes = 44;

// The sizes in the header are 32-bit: the RIFF length (file length - 8)
// must fit, so a file can hold at most this many bytes.
constexpr std::uint64_t kMaxRecordingLength = 0xFFFFFFFFull + 8;

// Bytes of one recorded frame: nch x 2 for float (bps 33), else nch x bps/8.
int recordedFrameBytes(int nch, int bps);

// The header of a recording whose file is fileLength bytes long (header
// included), for the format srate/nch/bps. Lengths below 44 count as 44.
std::array<unsigned char, kRecordingHeaderBytes> recordingHeader(std::uint64_t fileLength, int srate, int nch,
                                                                  int bps);
