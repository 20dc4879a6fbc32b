// Appending processed audio to the open recording file. Recordings are
// little-endian PCM on every machine; float audio is recorded as 16-bit
// integers, which is what the recording's header announces.
#pragma once

#include <cstddef>
#include <cstdio>

// Appends `bytes` of interleaved audio in format bps (16, 24, 32 or 33 for
// float) at the file's current position. Write errors are not reported: the
// audio path has nobody to tell.
void appendRecording(std::FILE* file, const unsigned char* chunk, std::size_t bytes, int bps);
