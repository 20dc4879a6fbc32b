// Microsoft ADPCM: blocks of a header per channel (predictor index, delta,
// two history samples) followed by 4-bit nibbles, decoded one sample at a
// time straight from the file.
#pragma once

#include <cstdio>

struct adpcmState {
  int coef1[2] = {}, coef2[2] = {};
  int delta[2] = {};
  int hist1[2] = {}, hist2[2] = {};
  int headerItems = 0;   // history samples of the block header still to deliver
  int nibblesLeft = 0;   // nibbles of the current block still to decode
  int nibbleIndex = 0;   // nibbles decoded in the current block
  int byte = 0;          // the byte whose low nibble comes next
  int ended = 0;         // a short read or a bad block ended the data
};

void adpcmReset(adpcmState* state);

// The next sample, in block order and interleaved by channel. False at the
// end of the data: a short read or a predictor index above 6.
bool adpcmReadSample(adpcmState* state, FILE* file, int channels, int blockAlign, int* sample);

// One nibble step for one channel, exposed for tests.
int adpcmExpandNibble(adpcmState* state, int channel, int nibble);
