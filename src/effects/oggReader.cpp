// The decoder keeps the file the slot opened: our callbacks have no close
// function, so clearing the decoder never closes the file behind the slot's
// back.
#include "effects/oggReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <new>

namespace {

constexpr int kChunkFrames = 256;
// A damaged page makes ov_read_float report a hole; decoding goes on after
// it, but a run of holes is treated as the end.
constexpr int kMaxHoles = 64;

size_t readCallback(void* ptr, size_t size, size_t count, void* source) {
  return fread(ptr, size, count, static_cast<FILE*>(source));
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

long tellCallback(void* source) { return ftell(static_cast<FILE*>(source)); }

}  // namespace

struct oggDecoder {
  OggVorbis_File vf;
  float** chunk = nullptr;  // channel arrays of the last decoded chunk
  int chunkItems = 0;
  int chunkPos = 0;
  int chunkChannels = 0;    // channels of the link the chunk came from
  int channels = 0;
  int sampleRate = 0;
};

oggDecoder* oggOpen(FILE* file) {
  auto* decoder = new (std::nothrow) oggDecoder;
  if (!decoder) return nullptr;
  ov_callbacks callbacks = {readCallback, seekCallback, nullptr, tellCallback};
  if (ov_open_callbacks(file, &decoder->vf, nullptr, 0, callbacks) != 0) {
    delete decoder;  // a failed open has already cleared itself
    return nullptr;
  }
  vorbis_info* info = ov_info(&decoder->vf, -1);
  if (!info || info->channels < 1) {
    ov_clear(&decoder->vf);
    delete decoder;
    return nullptr;
  }
  decoder->channels = info->channels;
  decoder->sampleRate = static_cast<int>(info->rate);
  return decoder;
}

void oggClose(oggDecoder* decoder) {
  if (!decoder) return;
  ov_clear(&decoder->vf);
  delete decoder;
}

int oggChannels(const oggDecoder* decoder) { return decoder->channels; }
int oggSampleRate(const oggDecoder* decoder) { return decoder->sampleRate; }

uint32_t oggTotalFrames(oggDecoder* decoder) {
  ogg_int64_t frames = ov_pcm_total(&decoder->vf, -1);
  return frames < 0 ? 0 : static_cast<uint32_t>(frames);
}

bool oggReadItem(oggDecoder* d, float* item) {
  if (d->chunkPos >= d->chunkItems) {
    d->chunkItems = d->chunkPos = 0;
    long frames = OV_HOLE;
    for (int holes = 0; frames == OV_HOLE && holes < kMaxHoles; ++holes) {
      int section;
      frames = ov_read_float(&d->vf, &d->chunk, kChunkFrames, &section);
    }
    if (frames <= 0) return false;
    // A chained file may change its channel count from one link to the
    // next: items are counted with the count the stream opened with, but
    // only channels the chunk really has are read.
    vorbis_info* info = ov_info(&d->vf, -1);
    d->chunkChannels = info ? info->channels : 1;
    d->chunkItems = static_cast<int>(frames) * d->channels;
  }
  int p = d->chunkPos++;
  if (d->channels == 2) {
    int ch = p % 2 < d->chunkChannels ? p % 2 : 0;
    *item = d->chunk[ch][p / 2];
  } else {
    *item = d->chunk[0][p / d->channels];
  }
  return true;
}

void oggRewind(oggDecoder* d) {
  d->chunkItems = d->chunkPos = 0;
  ov_pcm_seek(&d->vf, 0);
}
