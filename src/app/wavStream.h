// Reading and writing the WAV files of an offline render: PCM 16-, 24- and
// 32-bit integers and 32-bit float, plain or WAVE_FORMAT_EXTENSIBLE, one or
// two channels. Sample data moves in the buffer layout of the rest of the
// program (machine byte order, 24-bit least significant byte first).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct wavSampleFormat {
  int formatTag = 0;      // 1 PCM, 3 float, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;  // container bits
  int blockAlign = 0;
  int bps = 0;            // the host's code: 16, 24, 32, or 33 for float
  std::vector<unsigned char> fmtChunk;  // the fmt chunk body, written back unchanged
};

struct wavInput {
  std::FILE* file = nullptr;
  wavSampleFormat format;
  uint64_t frames = 0;      // whole frames in the data chunk
  uint64_t framesLeft = 0;
  wavInput() = default;
  wavInput(const wavInput&) = delete;
  wavInput& operator=(const wavInput&) = delete;
  ~wavInput();
};

// Opens path and walks its header. Returns an empty string on success, else
// the reason it cannot be read ("not a WAV file", "8-bit PCM is not
// supported", ...).
std::string openWavInput(wavInput& reader, const std::string& path);
// The same on an open stream of fileSize bytes, which the reader then owns.
std::string openWavInputStream(wavInput& reader, std::FILE* file, uint64_t fileSize);
// Reads up to `frames` frames; returns the number read, -1 on a read error.
long long readWavFrames(wavInput& reader, unsigned char* buffer, long long frames);

// A WAV file written under a temporary name in the target's directory and
// renamed over the target by finishWavOutput, so that a render that fails or is
// interrupted never leaves a file that looks complete.
struct wavOutput {
  std::FILE* file = nullptr;
  std::string tempPath, finalPath;
  wavSampleFormat format;
  uint64_t dataBytes = 0;
  wavOutput() = default;
  wavOutput(const wavOutput&) = delete;
  wavOutput& operator=(const wavOutput&) = delete;
  ~wavOutput();  // abandons an unfinished file
};

// Each returns an empty string on success or the reason of the failure.
std::string createWavOutput(wavOutput& writer, const std::string& path, const wavSampleFormat& format,
                      uint64_t frames);
std::string writeWavFrames(wavOutput& writer, const unsigned char* buffer, long long frames);
std::string finishWavOutput(wavOutput& writer);
// Closes and removes the temporary file; nothing is left behind.
void abandonWavOutput(wavOutput& writer);

// Converts samples between the file's little-endian order and machine order
// (a no-op on little-endian machines; 24-bit data never changes).
void swapSampleBytes(unsigned char* buffer, long long samples, int bps);
