// Effect memory: 1,048,576 slots per record in 64 pages of 16,384 cells,
// each page created zero-filled on first touch and counted against the
// process-wide limit.
#pragma once

#include <atomic>
#include <cstdint>

#include "vm/toInt32.h"

struct effectInstance;
struct vmContext;

constexpr int kMemPages = 64;
constexpr int kMemPageCells = 16384;
constexpr int kMemSlots = kMemPages * kMemPageCells;

struct memoryRecord {
  double** pages = nullptr;  // table of kMemPages page pointers, or nullptr
  memoryRecord() = default;
  memoryRecord(const memoryRecord&) = delete;
  memoryRecord& operator=(const memoryRecord&) = delete;
  ~memoryRecord();
};

// The private memory of one vmContext.
struct vmMemory {
  memoryRecord mem;
  int freeMark = 0;  // 0 for none, else keep-below index + 1
  effectInstance* owner = nullptr;
  memoryRecord* shared = nullptr;
};

double* memSlot(memoryRecord* record, int index);  // nullptr when refused
void memoryRelease(memoryRecord* record);
void vmApplyFreeMark(vmContext* vm);
void vmFreeMemory(vmContext* vm);

// Process-wide accounting; memoryLimit 0 means no limit ("-maxmem" x 1e6).
// Pages are made by effect code on the audio thread while the interface
// frees the pages of effects it has taken out of the queue, so the count
// is atomic.
extern std::atomic<uint32_t> memoryBytesInUse;
extern uint32_t memoryLimit;

// The slot `_mem`/`_gmem` reach for index x: toInt32(x + 0.00001), so a value
// a hair below a whole number still names it. nullptr when refused. Inline:
// effect code runs this once per memory access; the common case is a slot of
// a page that already exists.
inline double* memIndexSlot(memoryRecord* record, double x) {
  const int32_t i = toInt32(x + 0.00001);
  if (record->pages && static_cast<uint32_t>(i) < static_cast<uint32_t>(kMemSlots)) {
    if (double* page = record->pages[i / kMemPageCells]) return page + i % kMemPageCells;
  }
  return memSlot(record, i);
}

// Native functions of the memory rows; each returns its first operand's cell.
double* freembufRow(vmMemory* mem, double* a);
double* memcpyRow(vmMemory* mem, double* a, double* b, double* c);
double* memsetRow(vmMemory* mem, double* a, double* b, double* c);
