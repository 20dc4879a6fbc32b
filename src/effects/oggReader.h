// Ogg Vorbis data files through libvorbisfile, decoded in chunks of at most
// 256 frames and handed out one item at a time.
#pragma once

#include <cstdint>
#include <cstdio>

struct oggDecoder;

// Opens the stream on a file the caller keeps owning (the decoder never
// closes it). nullptr when the decoder rejects the file.
oggDecoder* oggOpen(FILE* file);
void oggClose(oggDecoder* decoder);  // accepts nullptr

int oggChannels(const oggDecoder* decoder);
int oggSampleRate(const oggDecoder* decoder);
// Length of the whole stream in sample frames, low 32 bits.
uint32_t oggTotalFrames(oggDecoder* decoder);

// The next item, channels interleaved; false when the decoder has nothing
// more to deliver.
bool oggReadItem(oggDecoder* decoder, float* item);
// Back to the first sample with an empty chunk.
void oggRewind(oggDecoder* decoder);
