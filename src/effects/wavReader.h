// The RIFF/WAVE header walk of data files: "fmt " must come before "data".
#pragma once

#include <cstdint>
#include <cstdio>

struct wavFormat {
  int isAdpcm = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;         // 8, 16, 24, or 4 for ADPCM
  int blockAlign = 0;
  uint32_t items = 0;   // samples the data chunk holds (all channels)
};

// Reads the header from the file's current position. On success the file
// stands at the first data byte; on failure its position is undefined.
bool wavReadHeader(FILE* file, wavFormat* format);
