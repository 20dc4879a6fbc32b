// Effect memory: pages created zero-filled on first touch, the process-wide
// byte count and limit, and the memory built-ins that run inside effect code.
#include "vm/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vm/toInt32.h"
#include "vm/vm.h"

std::atomic<uint32_t> memoryBytesInUse{0};
uint32_t memoryLimit = 0;

namespace {

constexpr uint32_t kPageBytes = kMemPageCells * sizeof(double);

// Pages come from calloc: a fresh page must read as zero, and calloc gets
// that from the system without touching every byte.
void releasePage(double*& page) {
  if (!page) return;
  std::free(page);
  page = nullptr;
  // Never below zero, even if the count and the pages ever disagree.
  uint32_t bytes = memoryBytesInUse.load(std::memory_order_relaxed);
  while (bytes >= kPageBytes && !memoryBytesInUse.compare_exchange_weak(bytes, bytes - kPageBytes)) {
  }
}

void releasePageTable(memoryRecord* record) {
  std::free(record->pages);
  record->pages = nullptr;
}

}  // namespace

memoryRecord::~memoryRecord() { memoryRelease(this); }

double* memSlot(memoryRecord* record, int index) {
  if (!record) return nullptr;
  if (!record->pages) {
    record->pages = static_cast<double**>(std::calloc(kMemPages, sizeof(double*)));
    if (!record->pages) return nullptr;
  }
  if (index < 0 || index / kMemPageCells >= kMemPages) return nullptr;
  double*& page = record->pages[index / kMemPageCells];
  if (!page) {
    // Compared in 32 bits on purpose: the limit is a 32-bit byte count.
    if (memoryLimit != 0 && static_cast<uint32_t>(memoryBytesInUse.load() + kPageBytes) >= memoryLimit)
      return nullptr;
    page = static_cast<double*>(std::calloc(kMemPageCells, sizeof(double)));
    if (!page) return nullptr;
    memoryBytesInUse += kPageBytes;
  }
  return page + index % kMemPageCells;
}

void memoryRelease(memoryRecord* record) {
  if (!record || !record->pages) return;
  for (int p = 0; p < kMemPages; p++) releasePage(record->pages[p]);
  releasePageTable(record);
}

void vmApplyFreeMark(vmContext* vm) {
  vmMemory* mem = vmMemoryOf(vm);
  if (!mem || mem->freeMark == 0) return;
  const int keepBelow = mem->freeMark - 1;
  memoryRecord* record = &mem->mem;
  if (record->pages) {
    // A page that holds slots on both sides of the mark stays.
    for (int p = 0; p < kMemPages; p++)
      if (p * kMemPageCells >= keepBelow) releasePage(record->pages[p]);
    if (keepBelow == 0) releasePageTable(record);
  }
  mem->freeMark = 0;
}

void vmFreeMemory(vmContext* vm) {
  vmMemory* mem = vmMemoryOf(vm);
  if (!mem) return;
  memoryRelease(&mem->mem);
  mem->freeMark = 0;
}

double* freembufRow(vmMemory* mem, double* a) {
  int32_t n = toInt32(*a);
  if (n < 0) n = 0;
  // Only a request: the pages go when the host applies the mark after the run.
  if (n <= kMemSlots - 1) mem->freeMark = n + 1;
  return a;
}

double* memcpyRow(vmMemory* mem, double* a, double* b, double* c) {
  const int32_t d = toInt32(*a + 0.0001);
  const int32_t s = toInt32(*b + 0.0001);
  const int32_t n = toInt32(*c + 0.0001);
  if (n < 1 || n > kMemPageCells) return a;
  if (d < 0 || d >= kMemSlots || s < 0 || s >= kMemSlots) return a;
  // One block move within one page each: a region may not cross a page end.
  if (d % kMemPageCells + n > kMemPageCells || s % kMemPageCells + n > kMemPageCells) return a;
  double* src = memSlot(&mem->mem, s);
  if (!src) return a;
  double* dst = memSlot(&mem->mem, d);
  if (!dst) return a;
  std::memmove(dst, src, static_cast<size_t>(n) * sizeof(double));
  return a;
}

double* memsetRow(vmMemory* mem, double* a, double* b, double* c) {
  int64_t d = toInt32(*a + 0.0001);
  int64_t n = toInt32(*c + 0.0001);
  if (d < 0) {  // the part below slot 0 is dropped
    n += d;
    d = 0;
  }
  if (d > kMemSlots - 1) return a;
  if (d + n > kMemSlots) n = kMemSlots - d;
  if (n <= 0) return a;
  const double v = *b;
  while (n > 0) {
    double* cell = memSlot(&mem->mem, static_cast<int>(d));
    if (!cell) break;
    const int64_t run = std::min<int64_t>(n, kMemPageCells - d % kMemPageCells);
    for (int64_t i = 0; i < run; i++) cell[i] = v;
    d += run;
    n -= run;
  }
  return a;
}
