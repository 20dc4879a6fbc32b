// Executable memory: code runs after being installed or written in place,
// a freed region is handed to the next install or block with its new code
// in it, and installed pages are never left writable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vm/codeMemory.h"

#if defined(__x86_64__)

namespace {

// mov eax, value; ret
std::vector<uint8_t> returning(int32_t value) {
  std::vector<uint8_t> code{0xB8, 0, 0, 0, 0, 0xC3};
  for (int i = 0; i < 4; ++i) code[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return code;
}

int32_t run(const codeMemory& m) { return reinterpret_cast<int32_t (*)()>(const_cast<void*>(m.text()))(); }

// The permissions /proc/self/maps lists for the mapping holding `p`.
std::string permissionsAt(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::string perms;
    in >> std::hex >> from >> dash >> to >> perms;
    if (from <= at && at < to) return perms;
  }
  return "unmapped";
}

TEST(CodeMemory, ReusedRegionRunsItsNewCodeAndIsNeverWritable) {
  const std::vector<uint8_t> first = returning(17), second = returning(-5);
  codeMemory a;
  ASSERT_TRUE(a.install(first.data(), first.size()));
  EXPECT_EQ(run(a), 17);
  EXPECT_EQ(permissionsAt(a.text()).substr(0, 3), "r-x");
  a = codeMemory();  // freed into the pool
  const size_t pooled = codeMemoryPooledRegions();
  ASSERT_GT(pooled, 0u);
  codeMemory b;
  ASSERT_TRUE(b.install(second.data(), second.size()));
  EXPECT_EQ(codeMemoryPooledRegions(), pooled - 1) << "a freed region of the same size is reused";
  EXPECT_EQ(run(b), -5) << "the reused region holds the new code";
  EXPECT_EQ(permissionsAt(b.text()).substr(0, 3), "r-x");
  // Installing again over a held region swaps the code, too.
  ASSERT_TRUE(b.install(first.data(), first.size()));
  EXPECT_EQ(run(b), 17);
}

TEST(CodeMemory, BlockWrittenInPlaceRunsOnceAdopted) {
  // Code assembled straight into a block: the block comes from the pool,
  // writable but not executable; adopting it makes it read+execute where it
  // is.
  const std::vector<uint8_t> first = returning(23), second = returning(-8);
  codeMemory a;
  ASSERT_TRUE(a.install(first.data(), first.size()));
  a = codeMemory();  // freed into the pool
  const size_t pooled = codeMemoryPooledRegions();
  ASSERT_GT(pooled, 0u);
  const codeBlock block = codeBlockTake(second.size());
  ASSERT_NE(block.bytes, nullptr);
  EXPECT_EQ(codeMemoryPooledRegions(), pooled - 1) << "a freed region that fits is taken";
  EXPECT_EQ(permissionsAt(block.bytes).substr(0, 3), "rw-");
  std::copy(second.begin(), second.end(), block.bytes);
  codeMemory b;
  ASSERT_TRUE(b.adopt(block, second.size()));
  EXPECT_EQ(b.text(), block.bytes) << "made executable where it was written";
  EXPECT_EQ(run(b), -8);
  EXPECT_EQ(permissionsAt(b.text()).substr(0, 3), "r-x");
  // A refused block leaves nothing held.
  EXPECT_FALSE(b.adopt(codeBlock{}, second.size()));
  EXPECT_EQ(b.text(), nullptr);
}

TEST(CodeMemory, PoolStaysBounded) {
  // Big code gets pages of its own, and freeing many regions keeps only a
  // bounded number of them mapped.
  std::vector<uint8_t> big(3 * 4096 + 100, 0x90);
  const std::vector<uint8_t> tail = returning(99);
  big.insert(big.end(), tail.begin(), tail.end());
  std::vector<codeMemory> many(40);
  for (codeMemory& m : many) {
    ASSERT_TRUE(m.install(big.data(), big.size()));
    EXPECT_EQ(run(m), 99);
  }
  many.clear();
  EXPECT_LE(codeMemoryPooledRegions(), 16u);
  EXPECT_LE(codeMemoryPooledBytes(), size_t{8} << 20);
  EXPECT_GT(codeMemoryPooledRegions(), 0u);
}

}  // namespace

#endif
