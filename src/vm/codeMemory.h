// Executable memory for generated code. Code is copied in (install) or
// written in place (a codeBlock, then adopt) while its pages are writable,
// and then made read+execute: no page is ever writable and executable at
// once.
//
// Mapping, faulting in and unmapping fresh pages for every compile costs
// more than encoding a small section, so freed regions are kept in a small
// process-wide pool (still read+execute) and handed to the next compile
// that fits, which only flips their protection.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of writable memory that code is assembled into in place, then
// made executable by codeMemory::adopt, with no copy. Taken from the pool
// of freed regions when one fits, else mapped fresh.
struct codeBlock {
  uint8_t* bytes = nullptr;
  size_t capacity = 0;  // whole pages
};
// At least `size` writable bytes; an empty block when the system refuses
// the memory.
codeBlock codeBlockTake(size_t size);
// A block no code was adopted from goes back to the system.
void codeBlockFree(codeBlock block);

class codeMemory {
 public:
  codeMemory() = default;
  ~codeMemory() { release(); }
  codeMemory(codeMemory&& other) noexcept;
  codeMemory& operator=(codeMemory&& other) noexcept;
  codeMemory(const codeMemory&) = delete;
  codeMemory& operator=(const codeMemory&) = delete;

  // Copies `size` bytes of code into executable memory, replacing what this
  // held; false (holding nothing) when the system refuses the memory.
  bool install(const uint8_t* bytes, size_t size);
  // Makes the block, whose first `size` bytes hold the code, read+execute
  // and holds it, replacing what this held; false (holding nothing, the
  // block given back) when the system refuses.
  bool adopt(codeBlock block, size_t size);
  // The start of the installed code, or nullptr.
  const void* text() const { return text_; }

 private:
  void release();
  void* text_ = nullptr;
  size_t capacity_ = 0;  // whole pages
};

// Regions kept for reuse now, and their bytes; for tests.
size_t codeMemoryPooledRegions();
size_t codeMemoryPooledBytes();
