#include "app/ioProcs.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "app/processBlock.h"

channelSelection ioChannels;

// One interleaved stereo block; it only grows, so a device that keeps its
// cycle size never makes the callback allocate.
static std::unique_ptr<float[]> ioScratch;
static size_t ioScratchBytes = 0;

// Processed frames on their way from the input device's thread to the
// output device's, and the offset of the first unread byte.
static std::vector<unsigned char> blockFifo;
static int readPosition = 0;
static std::mutex blockFifoLock;
// Unread bytes, kept beside the FIFO so the input side can test its bound
// without the lock.
static std::atomic<int> unreadBytes{0};

static bool growScratch(size_t bytes) {
  if (bytes <= ioScratchBytes) return true;
  float* block = new (std::nothrow) float[(bytes + 3) / 4];
  if (!block) return false;
  ioScratch.reset(block);
  ioScratchBytes = bytes;
  return true;
}

static const audioBuffer* pickBuffer(const audioBufferList* list, int index) {
  if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count) return nullptr;
  const audioBuffer* b = &list->buffers[index];
  if (b->channels == 0 || !b->data) return nullptr;
  return b;
}

static uint32_t framesOf(const audioBuffer* b) { return b->byteSize / (b->channels * 4); }

// A channel the device does not have reads as silence and is never written.
static void pickChannels(const audioBuffer* a, float* scratch, uint32_t frames) {
  const int c1 = ioChannels.inch, c2 = ioChannels.inch2;
  const bool has1 = c1 >= 0 && static_cast<uint32_t>(c1) < a->channels;
  const bool has2 = c2 >= 0 && static_cast<uint32_t>(c2) < a->channels;
  for (uint32_t f = 0; f < frames; f++) {
    const float* frame = a->data + static_cast<size_t>(f) * a->channels;
    scratch[2 * f] = has1 ? frame[c1] : 0.0f;
    scratch[2 * f + 1] = has2 ? frame[c2] : 0.0f;
  }
}

static void placeChannels(const float* stereo, const audioBuffer* b, uint32_t frames) {
  const int c1 = ioChannels.outch, c2 = ioChannels.outch2;
  const bool has1 = c1 >= 0 && static_cast<uint32_t>(c1) < b->channels;
  const bool has2 = c2 >= 0 && static_cast<uint32_t>(c2) < b->channels;
  for (uint32_t f = 0; f < frames; f++) {
    float* frame = b->data + static_cast<size_t>(f) * b->channels;
    if (has1) frame[c1] = stereo[2 * f];
    if (has2) frame[c2] = stereo[2 * f + 1];
  }
}

void duplexIOProc(const audioBufferList* in, audioBufferList* out, void*) {
  const audioBuffer* a = pickBuffer(in, ioChannels.inBuffer);
  const audioBuffer* b = pickBuffer(out, ioChannels.outBuffer);
  if (!a || !b) return;
  // Both sides must hold the same number of frames.
  if (static_cast<uint64_t>(a->byteSize) * b->channels != static_cast<uint64_t>(b->byteSize) * a->channels)
    return;
  const uint32_t frames = framesOf(a);
  const size_t blockBytes = static_cast<size_t>(frames) * 8;
  if (!growScratch(blockBytes)) return;
  pickChannels(a, ioScratch.get(), frames);
  audioCallback(ioScratch.get(), static_cast<int>(blockBytes));
  placeChannels(ioScratch.get(), b, frames);
}

void inputIOProc(const audioBufferList* in, audioBufferList*, void*) {
  const audioBuffer* a = pickBuffer(in, ioChannels.inBuffer);
  if (!a) return;
  const uint32_t frames = framesOf(a);
  const size_t blockBytes = static_cast<size_t>(frames) * 8;
  if (!growScratch(blockBytes)) return;
  // Read without the lock: it is only a bound, and the output side can only
  // make the FIFO shorter meanwhile.
  if (unreadBytes.load(std::memory_order_relaxed) > kBlockFifoLimit) return;
  pickChannels(a, ioScratch.get(), frames);
  audioCallback(ioScratch.get(), static_cast<int>(blockBytes));
  std::lock_guard<std::mutex> guard(blockFifoLock);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(ioScratch.get());
  try {
    blockFifo.insert(blockFifo.end(), bytes, bytes + blockBytes);
    unreadBytes.store(static_cast<int>(blockFifo.size()) - readPosition, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    // The block is lost; the next cycle tries again.
  }
}

void compactBlockFifo() {
  if (readPosition <= 0) return;
  const size_t read = static_cast<size_t>(readPosition);
  if (read < blockFifo.size()) {
    std::memmove(blockFifo.data(), blockFifo.data() + read, blockFifo.size() - read);
    blockFifo.resize(blockFifo.size() - read);
  } else {
    blockFifo.clear();  // keeps its storage for the next cycles
  }
  readPosition = 0;
}

void outputIOProc(const audioBufferList*, audioBufferList* out, void*) {
  const audioBuffer* b = pickBuffer(out, ioChannels.outBuffer);
  if (!b) return;
  const uint32_t frames = framesOf(b);
  const size_t needed = static_cast<size_t>(frames) * 8;
  std::lock_guard<std::mutex> guard(blockFifoLock);
  // Plays only when strictly more than one cycle is waiting.
  if (blockFifo.size() - readPosition > needed) {
    placeChannels(reinterpret_cast<const float*>(blockFifo.data() + readPosition), b, frames);
    readPosition += static_cast<int>(needed);
    compactBlockFifo();
    unreadBytes.store(static_cast<int>(blockFifo.size()), std::memory_order_relaxed);
  }
}

void prepareIOBuffers(int blockBytes) {
  if (blockBytes <= 0) return;
  growScratch(static_cast<size_t>(blockBytes));
  std::lock_guard<std::mutex> guard(blockFifoLock);
  try {
    blockFifo.reserve(static_cast<size_t>(kBlockFifoLimit) + 1 + static_cast<size_t>(blockBytes));
  } catch (const std::bad_alloc&) {
    // The FIFO then grows as the callbacks need it.
  }
}

int blockFifoBytes() {
  std::lock_guard<std::mutex> guard(blockFifoLock);
  return static_cast<int>(blockFifo.size()) - readPosition;
}

int blockFifoReadPosition() {
  std::lock_guard<std::mutex> guard(blockFifoLock);
  return readPosition;
}

int blockFifoSize() {
  std::lock_guard<std::mutex> guard(blockFifoLock);
  return static_cast<int>(blockFifo.size());
}

void resetIOState() {
  std::lock_guard<std::mutex> guard(blockFifoLock);
  blockFifo = std::vector<unsigned char>();
  readPosition = 0;
  unreadBytes.store(0);
  ioScratch.reset();
  ioScratchBytes = 0;
}

// Decimal conversion in the manner of atoi, saturating instead of
// overflowing on absurdly long numbers.
static int readNumber(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// First character of stops at or after p, or the terminating NUL.
static const char* findAny(const char* p, const char* stops) { return p + std::strcspn(p, stops); }

void parseDeviceString(const char* text, int* inDevice, int* outDevice, channelSelection* sel) {
  *inDevice = *outDevice = readNumber(text);
  const char* p = findAny(text, ",:");
  if (*p == ',') *outDevice = readNumber(p + 1);

  p = std::strchr(text, ':');
  if (!p || !p[1]) return;
  sel->inBuffer = readNumber(++p);
  p = findAny(p, ",:");
  if (*p == ',' && p[1]) {
    sel->inch = readNumber(++p);
    p = findAny(p, ",:");
    if (*p == ',' && p[1]) {
      sel->inch2 = readNumber(++p);
      p = findAny(p, ",:");
    }
  }
  if (*p != ':') return;
  sel->outBuffer = readNumber(++p);
  p = findAny(p, ",");
  if (*p == ',' && p[1]) {
    sel->outch = readNumber(++p);
    p = findAny(p, ",");
    if (*p == ',' && p[1]) sel->outch2 = readNumber(p + 1);
  }
}

void parseDeviceString(const char* text, int* inDevice, int* outDevice) {
  parseDeviceString(text, inDevice, outDevice, &ioChannels);
}
