// Running compiled effect code allocates nothing: every cell, counter and
// jump is settled when compiling. Counted with a replacement operator new
// (left out under AddressSanitizer, which owns operator new there).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/allocationCounter.h"
#include "tests/vmTestContext.h"

namespace {

#if QV_COUNT_ALLOCATIONS
// Every kind of operation: arithmetic, rows, deferred forms, memory, the
// memory natives and links through conditionals and loops.
const char* const kBusyEffect =
    "x = spl0 * 0.5 + (spl1 - 1) / 3; y = -x | 3 & 7;\n"
    "z = sin(x) + pow(abs(x), 1.5) + min(x, y) + max(x, y) + sign(x) + rand(10) + x % 3;\n"
    "c = x > y ? (a += 1) : (b *= 2);\n"
    "(c ? a : b) = 0.5;\n"
    "loop(8, i = (i + 1) % 64; buf[i] = buf[i + 1] * 0.9 + x; s += buf[i]);\n"
    "while(j += 1; j % 5);\n"
    "q = (a && b) + (a || b) + !a;\n"
    "memcpy(100, 0, 16); memset(200, x, 32); freembuf(100000);\n"
    "gmem[3] += 1;\n"
    "spl0 = buf[i] + s * 0.001; spl1 = (loop(2, x*2) + (y*3));\n";
#endif

TEST(CodegenAllocations, RunningCodeAllocatesNothing) {
#if QV_COUNT_ALLOCATIONS
  memoryRecord shared;
  vmTestContext t;
  vmSetOwner(t.vm, nullptr, &shared);
  compiledCode* code = t.compile(kBusyEffect);
  ASSERT_NE(code, nullptr) << t.error();
  vmExecute(code);  // touches the memory pages the code uses
  t.var("spl0") = 0.25;

  const long before = allocationCount.load();
  for (int run = 0; run < 5000; run++) vmExecute(code);
  const long during = allocationCount.load() - before;
  EXPECT_EQ(during, 0);

  // The counter does see allocations, so the zero above means something.
  int* volatile probe = new int(1);
  delete probe;
  EXPECT_EQ(allocationCount.load() - before, 1);
  vmFreeCode(code);
#else
  GTEST_SKIP() << "operator new belongs to the sanitizer in this build";
#endif
}

}  // namespace
