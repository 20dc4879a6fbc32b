// Microsoft ADPCM decoding with the standard coefficient pairs and
// adaptation table. The data is read byte by byte through stdio, so a
// block needs no buffer and a truncated block simply ends the data.
#include "effects/adpcmDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int kCoef1[7] = {256, 512, 0, 192, 240, 460, 392};
constexpr int kCoef2[7] = {0, -256, 0, 64, 0, -208, -232};
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};
// A delta above this would overflow on the next adaptation; real encoders
// never come near it, hostile files can.
constexpr int64_t kMaxDelta = INT_MAX / 768;

bool readByte(FILE* file, int* out) {
  int c = getc_unlocked(file);
  if (c == EOF) return false;
  *out = c;
  return true;
}

bool readInt16(FILE* file, int* out) {
  int lo, hi;
  if (!readByte(file, &lo) || !readByte(file, &hi)) return false;
  *out = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  return true;
}

bool readBlockHeader(adpcmState* s, FILE* file, int channels, int blockAlign) {
  for (int ch = 0; ch < channels; ++ch) {
    int predictor;
    if (!readByte(file, &predictor) || predictor > 6) return false;
    s->coef1[ch] = kCoef1[predictor];
    s->coef2[ch] = kCoef2[predictor];
  }
  for (int ch = 0; ch < channels; ++ch)
    if (!readInt16(file, &s->delta[ch])) return false;
  for (int ch = 0; ch < channels; ++ch)
    if (!readInt16(file, &s->hist1[ch])) return false;
  for (int ch = 0; ch < channels; ++ch)
    if (!readInt16(file, &s->hist2[ch])) return false;
  s->headerItems = 2 * channels;
  s->nibblesLeft = std::max(0, 2 * (blockAlign - 7 * channels));
  s->nibbleIndex = 0;
  return true;
}

}  // namespace

void adpcmReset(adpcmState* state) { *state = adpcmState{}; }

int adpcmExpandNibble(adpcmState* s, int ch, int nibble) {
  int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
  // C++ division truncates toward zero, which is what this decoder wants
  // (some decoders shift instead and round down).
  int64_t prediction =
      (static_cast<int64_t>(s->hist1[ch]) * s->coef1[ch] + static_cast<int64_t>(s->hist2[ch]) * s->coef2[ch]) / 256;
  int64_t sample = prediction + static_cast<int64_t>(signedNibble) * s->delta[ch];
  sample = std::clamp<int64_t>(sample, -32768, 32767);
  s->hist2[ch] = s->hist1[ch];
  s->hist1[ch] = static_cast<int>(sample);
  int64_t delta = static_cast<int64_t>(s->delta[ch]) * kAdaptation[nibble] / 256;
  s->delta[ch] = static_cast<int>(std::clamp<int64_t>(delta, 16, kMaxDelta));
  return static_cast<int>(sample);
}

bool adpcmReadSample(adpcmState* s, FILE* file, int channels, int blockAlign, int* sample) {
  if (s->ended || channels < 1 || channels > 2) return false;
  if (s->headerItems == 0 && s->nibblesLeft == 0 && !readBlockHeader(s, file, channels, blockAlign)) {
    s->ended = 1;
    return false;
  }
  if (s->headerItems > 0) {
    // Older history first, then the newer, channel 0 before channel 1.
    int item = 2 * channels - s->headerItems--;
    *sample = item < channels ? s->hist2[item] : s->hist1[item - channels];
    return true;
  }
  int nibble;
  if (s->nibbleIndex % 2 == 0) {
    if (!readByte(file, &s->byte)) {
      s->ended = 1;
      return false;
    }
    nibble = s->byte >> 4;
  } else {
    nibble = s->byte & 15;
  }
  int ch = s->nibbleIndex % channels;
  ++s->nibbleIndex;
  --s->nibblesLeft;
  *sample = adpcmExpandNibble(s, ch, nibble);
  return true;
}
