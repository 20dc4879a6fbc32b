// Effect memory from effect code: indexing, paging on first touch, the
// process-wide limit, freembuf, memcpy, memset and the shared memory.

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/vmTestContext.h"
#include "vm/memory.h"

namespace {

constexpr uint32_t kPageBytes = kMemPageCells * sizeof(double);

bool pagePresent(vmContext* vm, int page) {
  const memoryRecord& m = vmMemoryOf(vm)->mem;
  return m.pages && m.pages[page];
}

// Restores the process-wide limit whatever a test does with it.
struct limitGuard {
  uint32_t saved = memoryLimit;
  ~limitGuard() { memoryLimit = saved; }
};

struct slotCase {
  const char* code;
  double expected;  // value of y
};

void PrintTo(const slotCase& c, std::ostream* os) { *os << c.code; }

class MemoryIndexing : public ::testing::TestWithParam<slotCase> {};

TEST_P(MemoryIndexing, ReadsAndWritesTheRightSlot) {
  vmTestContext t;
  ASSERT_TRUE(t.runOnce(GetParam().code)) << t.error();
  EXPECT_EQ(t.var("y"), GetParam().expected) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Slots, MemoryIndexing, ::testing::Values(
    slotCase{"buf = 0; buf[1048575] = 7; y = buf[1048575]", 7},
    slotCase{"buf = 0; buf[1048576] = 7; y = buf[1048576]", 0},
    slotCase{"buf = 0; buf[-2] = 7; y = buf[-2]", 0},
    slotCase{"buf = 0; buf[-1] = 7; y = buf[0]", 7},           // -1 + 0.00001 truncates to 0
    slotCase{"0.99999[0] = 3; y = 1[0]", 3},
    slotCase{"0.9999[0] = 3; y = 0[0] + 1[0]", 3},
    slotCase{"buf = 100; buf[5] = 2; y = 0[105]", 2},
    slotCase{"buf = 10; buf[2] += 5; buf[2] *= 3; y = buf[2]", 15},
    slotCase{"(y = 4)[0] = 9; y = 4[0]", 9},
    slotCase{"x[3] = 1; y = x[3] + x[4]", 1},
    slotCase{"n = 0/0; n[0] = 5; y = n[0]", 0},                 // NaN: below slot 0
    slotCase{"a[0] = 2; y = a[0][0]", 0},                        // slot 2 holds 0
    slotCase{"a = 5; a[0] = 2; 2[0] = 8; y = a[0][0]", 8},
    slotCase{"y = (1 ? 3[0] : 4[0]) = 6; y = 3[0]", 6},
    slotCase{"i = 0; loop(10, i[0] = i * i; i += 1); y = 9[0] + 3[0]", 90}));

TEST(Memory, PagesAreCreatedOnFirstTouchByReadsToo) {
  vmTestContext t;
  const uint32_t before = memoryBytesInUse;
  ASSERT_TRUE(t.runOnce("x = 70000[0]"));  // page 4
  EXPECT_TRUE(pagePresent(t.vm, 4));
  EXPECT_FALSE(pagePresent(t.vm, 0));
  EXPECT_EQ(memoryBytesInUse - before, kPageBytes);
  ASSERT_TRUE(t.runOnce("x = 70001[0]; 1048576[0] = 1; (-5)[0] = 1"));
  EXPECT_EQ(memoryBytesInUse - before, kPageBytes);
  vmFreeMemory(t.vm);
  EXPECT_EQ(memoryBytesInUse, before);
  EXPECT_EQ(vmMemoryOf(t.vm)->mem.pages, nullptr);
}

TEST(Memory, LimitStopsNewPagesAndReadsGiveZero) {
  limitGuard guard;
  vmTestContext t;
  // One million bytes above what the process holds now: seven pages fit,
  // since a page is refused once the count would reach the limit.
  memoryLimit = memoryBytesInUse + 1000000;
  ASSERT_TRUE(t.runOnce("i = 0; loop(8, (i * 16384)[0] = i + 1; i += 1)"));
  for (int p = 0; p < 7; p++) EXPECT_TRUE(pagePresent(t.vm, p)) << p;
  EXPECT_FALSE(pagePresent(t.vm, 7));
  ASSERT_TRUE(t.runOnce("y = 114688[0]; z = 98304[0]"));
  EXPECT_EQ(t.var("y"), 0);
  EXPECT_EQ(t.var("z"), 7);
  // Freeing makes room again.
  ASSERT_TRUE(t.runOnce("freembuf(16384)"));
  vmApplyFreeMark(t.vm);
  ASSERT_TRUE(t.runOnce("114688[0] = 3; y = 114688[0]"));
  EXPECT_EQ(t.var("y"), 3);
}

TEST(Memory, FreembufReleasesWholePagesAtTheMark) {
  vmTestContext t;
  const uint32_t before = memoryBytesInUse;
  ASSERT_TRUE(t.runOnce("0[0] = 1; 16384[0] = 2; 32768[0] = 3; y = freembuf(20000)"));
  EXPECT_EQ(t.var("y"), 20000);  // the result is the operand's cell
  EXPECT_TRUE(pagePresent(t.vm, 2));  // nothing goes before the mark is applied
  vmApplyFreeMark(t.vm);
  EXPECT_TRUE(pagePresent(t.vm, 0));
  EXPECT_TRUE(pagePresent(t.vm, 1));  // holds slots on both sides of 20000
  EXPECT_FALSE(pagePresent(t.vm, 2));
  EXPECT_EQ(memoryBytesInUse - before, 2 * kPageBytes);
  ASSERT_TRUE(t.runOnce("y = 16384[0] + 32768[0]"));
  EXPECT_EQ(t.var("y"), 2);
  vmApplyFreeMark(t.vm);  // no mark: nothing happens
  EXPECT_TRUE(pagePresent(t.vm, 2));

  // A later call in the same run wins; an index past the end is ignored;
  // a negative one means 0, which also drops the page table.
  ASSERT_TRUE(t.runOnce("freembuf(0); freembuf(40000); freembuf(2000000)"));
  vmApplyFreeMark(t.vm);
  EXPECT_TRUE(pagePresent(t.vm, 2));
  ASSERT_TRUE(t.runOnce("freembuf(-3)"));
  vmApplyFreeMark(t.vm);
  EXPECT_EQ(vmMemoryOf(t.vm)->mem.pages, nullptr);
  EXPECT_EQ(memoryBytesInUse, before);
  EXPECT_EQ(vmMemoryOf(t.vm)->freeMark, 0);
}

struct copyCase {
  const char* code;   // runs after slots 0..40 hold 100 + index
  int slot;
  double expected;
};

void PrintTo(const copyCase& c, std::ostream* os) { *os << c.code << " slot " << c.slot; }

class MemoryCopy : public ::testing::TestWithParam<copyCase> {};

TEST_P(MemoryCopy, MovesOrRefuses) {
  vmTestContext t;
  ASSERT_TRUE(t.runOnce("i = 0; loop(41, i[0] = 100 + i; i += 1)"));
  ASSERT_TRUE(t.runOnce(GetParam().code)) << t.error();
  ASSERT_TRUE(t.runOnce(("y = " + std::to_string(GetParam().slot) + "[0]").c_str()));
  EXPECT_EQ(t.var("y"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Memcpy, MemoryCopy, ::testing::Values(
    copyCase{"memcpy(16380, 0, 8)", 16380, 0},         // crosses a page end
    copyCase{"memcpy(16376, 0, 8)", 16383, 107},
    copyCase{"memcpy(16384, 0, 16384)", 16384 + 40, 140},
    copyCase{"memcpy(10, 0, 20)", 29, 119},            // overlapping, forward
    copyCase{"memcpy(10, 0, 20)", 10, 100},
    copyCase{"memcpy(0, 10, 20)", 0, 110},             // overlapping, backward
    copyCase{"memcpy(0, 10, 20)", 19, 129},
    copyCase{"memcpy(50, 0, 0)", 50, 0},
    copyCase{"memcpy(50, 0, 16385)", 50, 0},
    copyCase{"memcpy(-1, 0, 4)", 0, 100},
    copyCase{"memcpy(50, -2, 4)", 50, 0},
    copyCase{"memcpy(1048575, 0, 1)", 1048575, 100},
    copyCase{"memcpy(1048576, 0, 1)", 0, 100},
    copyCase{"memcpy(49.99995, 1.99995, 2.99995)", 52, 104},  // +0.0001 before truncation
    copyCase{"y = memcpy(60, 0, 2); memcpy(y + 10, 0, 1)", 70, 100}));

INSTANTIATE_TEST_SUITE_P(Memset, MemoryCopy, ::testing::Values(
    copyCase{"memset(-5, 1, 10)", 5, 1},
    copyCase{"memset(-5, 1, 10)", 6, 106},
    copyCase{"memset(1048570, 2, 100); y = 1048575[0]", 1048575, 2},
    copyCase{"memset(1048570, 2, 100)", 1048569, 0},
    copyCase{"memset(2, 9, 0)", 2, 102},
    copyCase{"memset(1048576, 9, 5)", 0, 100},
    copyCase{"memset(3, 0/0, 2)", 5, 105},
    copyCase{"memset(0, 7, 40000)", 39999, 7},
    copyCase{"memset(0, 7, 40000)", 40000, 0},
    copyCase{"v = 4; y = memset(v, v + 1, 3); y[0] = 1", 4, 1}));

TEST(Memory, MemsetCrossesPagesAndCountsThem) {
  vmTestContext t;
  const uint32_t before = memoryBytesInUse;
  ASSERT_TRUE(t.runOnce("memset(0, 3, 40000)"));
  EXPECT_EQ(memoryBytesInUse - before, 3 * kPageBytes);
  ASSERT_TRUE(t.runOnce("y = 16383[0] + 16384[0] + 39999[0]"));
  EXPECT_EQ(t.var("y"), 9);
}

TEST(Memory, MemsetStopsAtTheFirstRefusedPage) {
  limitGuard guard;
  vmTestContext t;
  memoryLimit = memoryBytesInUse + 2 * kPageBytes + 1;  // room for two pages
  ASSERT_TRUE(t.runOnce("memset(16000, 5, 40000)"));
  EXPECT_TRUE(pagePresent(t.vm, 0));
  EXPECT_TRUE(pagePresent(t.vm, 1));
  EXPECT_FALSE(pagePresent(t.vm, 2));
  ASSERT_TRUE(t.runOnce("y = 32767[0]"));
  EXPECT_EQ(t.var("y"), 5);
}

TEST(Memory, SharedMemoryIsSeenByEveryEffectUntilReleased) {
  memoryRecord shared;
  vmTestContext a, b;
  vmSetOwner(a.vm, nullptr, &shared);
  vmSetOwner(b.vm, nullptr, &shared);
  ASSERT_TRUE(a.runOnce("gmem[5] = 42; gmem[70000] += 1"));
  ASSERT_TRUE(b.runOnce("y = gmem[5] + gmem[70000]; z = 5[0]"));
  EXPECT_EQ(b.var("y"), 43);
  EXPECT_EQ(b.var("z"), 0);  // private memory is private
  const uint32_t held = memoryBytesInUse;
  memoryRelease(&shared);
  EXPECT_EQ(held - memoryBytesInUse, 2 * kPageBytes);
  ASSERT_TRUE(b.runOnce("y = gmem[5]"));
  EXPECT_EQ(b.var("y"), 0);
  // Without a shared record gmem reads 0 and drops writes.
  vmTestContext lonely;
  ASSERT_TRUE(lonely.runOnce("gmem[1] = 4; y = gmem[1]"));
  EXPECT_EQ(lonely.var("y"), 0);
}

TEST(Memory, SlotLookupRefusesWhatIsOutOfRange) {
  memoryRecord record;
  EXPECT_EQ(memSlot(&record, -1), nullptr);
  EXPECT_NE(record.pages, nullptr);  // the table comes first, even for a refusal
  EXPECT_EQ(memSlot(&record, kMemSlots), nullptr);
  EXPECT_EQ(memSlot(nullptr, 0), nullptr);
  double* last = memSlot(&record, kMemSlots - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, 0);
  EXPECT_EQ(memSlot(&record, kMemSlots - kMemPageCells), last - (kMemPageCells - 1));
}

}  // namespace
