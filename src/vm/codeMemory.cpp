// Executable memory for generated code, with a pool of freed regions. See
// vm/codeMemory.h.
#include "vm/codeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

// A handful of regions covers an effect's sections and a recompile or two;
// the byte cap keeps one huge section from pinning its memory for good.
constexpr size_t kPoolRegions = 16;
constexpr size_t kPoolBytes = size_t{8} << 20;

struct region {
  void* text = nullptr;
  size_t capacity = 0;
};

struct regionPool {
  std::mutex lock;
  region kept[kPoolRegions];
  size_t count = 0;
  size_t bytes = 0;
};

regionPool& pool() {
  // Never destroyed: code may be freed from static destructors.
  static regionPool* p = new regionPool;
  return *p;
}

size_t pageSize() {
  static const size_t page = [] {
    const long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t{4096};
  }();
  return page;
}

// The smallest kept region that holds `capacity` bytes without wasting
// most of itself on it.
region takeFromPool(size_t capacity) {
  regionPool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  size_t best = p.count;
  for (size_t i = 0; i < p.count; ++i) {
    const size_t c = p.kept[i].capacity;
    if (c >= capacity && c / 4 <= capacity && (best == p.count || c < p.kept[best].capacity)) best = i;
  }
  if (best == p.count) return {};
  const region r = p.kept[best];
  p.kept[best] = p.kept[--p.count];
  p.bytes -= r.capacity;
  return r;
}

// False when the pool is full; the caller then unmaps the region.
bool giveToPool(region r) {
  regionPool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  if (p.count == kPoolRegions || p.bytes + r.capacity > kPoolBytes) return false;
  p.kept[p.count++] = r;
  p.bytes += r.capacity;
  return true;
}

// A fresh writable region, its pages present at once: faulting them in one
// by one costs more.
region mapFresh(size_t capacity) {
#ifdef MAP_POPULATE
  constexpr int populate = MAP_POPULATE;
#else
  constexpr int populate = 0;
#endif
  void* text = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
  if (text == MAP_FAILED) return {};
  return {text, capacity};
}

}  // namespace

codeMemory::codeMemory(codeMemory&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

codeMemory& codeMemory::operator=(codeMemory&& other) noexcept {
  if (this != &other) {
    release();
    text_ = std::exchange(other.text_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool codeMemory::install(const uint8_t* bytes, size_t size) {
  release();
  if (size == 0) return false;
  codeBlock block = codeBlockTake(size);
  if (!block.bytes) return false;
  std::memcpy(block.bytes, bytes, size);
  return adopt(block, size);
}

codeBlock codeBlockTake(size_t size) {
  const size_t page = pageSize();
  const size_t capacity = (size + page - 1) / page * page;
  region r = takeFromPool(capacity);
  if (r.text && mprotect(r.text, r.capacity, PROT_READ | PROT_WRITE) != 0) {
    munmap(r.text, r.capacity);
    r = {};
  }
  if (!r.text) r = mapFresh(capacity);
  return {static_cast<uint8_t*>(r.text), r.capacity};
}

void codeBlockFree(codeBlock block) {
  if (block.bytes) munmap(block.bytes, block.capacity);
}

bool codeMemory::adopt(codeBlock block, size_t size) {
  release();
  if (!block.bytes) return false;
  if (size == 0 || mprotect(block.bytes, block.capacity, PROT_READ | PROT_EXEC) != 0) {
    munmap(block.bytes, block.capacity);
    return false;
  }
  text_ = block.bytes;
  capacity_ = block.capacity;
  return true;
}

void codeMemory::release() {
  if (!text_) return;
  const region r{std::exchange(text_, nullptr), std::exchange(capacity_, 0)};
  if (!giveToPool(r)) munmap(r.text, r.capacity);
}

size_t codeMemoryPooledRegions() {
  regionPool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.count;
}

size_t codeMemoryPooledBytes() {
  regionPool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.bytes;
}
