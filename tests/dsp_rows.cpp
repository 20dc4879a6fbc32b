// The spectral rows on effect memory: operand conversion, size rounding,
// placement in a page, the memory limit, and the cell they return. The
// values themselves are checked in dsp_transforms.cpp; here a row's result
// is compared with the plain-array transform of the same data.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "vm/builtins.h"
#include "vm/dsp/dsp.h"
#include "vm/memory.h"

namespace {

constexpr int kPage = kMemPageCells;

class DspRows : public ::testing::Test {
 public:
  vmMemory mem;
  // memoryLimit is global state; TearDown restores it so a test that lowers it leaves later tests
  // unaffected.
  uint32_t savedLimit = memoryLimit;
  void TearDown() override { memoryLimit = savedLimit; }

  // memSlot creates a missing page, so fill and read also create the pages they reach.
  double* slot(int i) { return memSlot(&mem.mem, i); }
  // The page table is checked before it is indexed, since it exists only after the first page is
  // created.
  bool pageExists(int page) { return mem.mem.pages && mem.mem.pages[page]; }

  // Fills slots [from, to) with a recognisable pattern and returns a copy.
  std::vector<double> fill(int from, int to, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    std::vector<double> v;
    for (int i = from; i < to; i++) v.push_back(*slot(i) = dist(gen));
    return v;
  }
  std::vector<double> read(int from, int to) {
    std::vector<double> v;
    for (int i = from; i < to; i++) v.push_back(*slot(i));
    return v;
  }

  // Loads the index and size into the operand cells a and b; every test expects the result to be
  // &a.
  double* transform(int kind, double index, double size) {
    a = index;
    b = size;
    return dspTransform(&mem, kind, &a, &b);
  }
  double* mdct(int inverse, double index, double size) {
    a = index;
    b = size;
    return dspMdct(&mem, inverse, &a, &b);
  }
  double a = 0, b = 0, c = 0;
};

// Each case: a row call, the region it should work on, and the plain-array
// transform that must give the same slots.
struct rowCase {
  const char* what;
  std::function<double*(DspRows&)> call;
  // Slots outside [index, end) must keep their values, which catches writes outside the region.
  int index, end;  // the slots [index, end) may change
  std::function<void(double*)> expected;
};

TEST_F(DspRows, SizesRoundDownToPowersOfTwoAndIndicesGetTheirOffset) {
  const rowCase cases[] = {
      {"fft(0, 100) is 64 points", [](DspRows& t) { return t.transform(kTransformFft, 0, 100); }, 0, 128,
       [](double* p) { dsp::fftForward(p, 6); }},
      {"fft of 100000 is 4096 points", [](DspRows& t) { return t.transform(kTransformFft, 0, 100000); }, 0, 8192,
       [](double* p) { dsp::fftForward(p, 12); }},
      {"ifft(16, 16)", [](DspRows& t) { return t.transform(kTransformIfft, 16, 16); }, 16, 48,
       [](double* p) { dsp::fftInverse(p, 4); }},
      {"fft_permute(0, 1023) is 512 points", [](DspRows& t) { return t.transform(kTransformFftPermute, 0, 1023); },
       0, 1024, [](double* p) { dsp::fftPermute(p, 9); }},
      {"rfft size 31.99995 reaches 32", [](DspRows& t) { return t.transform(kTransformRfft, 0, 31.99995); }, 0,
       32, [](double* p) { dsp::rfftForward(p, 5); }},
      {"irfft index 99.99995 is slot 100", [](DspRows& t) { return t.transform(kTransformIrfft, 99.99995, 64); },
       100, 164, [](double* p) { dsp::rfftInverse(p, 6); }},
      {"rfft_permute(5, 256)", [](DspRows& t) { return t.transform(kTransformRfftPermute, 5, 256); }, 5, 261,
       [](double* p) { dsp::rfftPermute(p, 8); }},
      {"mdct(0, 40) is 32 points", [](DspRows& t) { return t.mdct(0, 0, 40); }, 0, 64,
       [](double* p) { dsp::mdctForward(p, 5); }},
      {"imdct(300, 1024)", [](DspRows& t) { return t.mdct(1, 300, 1024); }, 300, 300 + 2048,
       [](double* p) { dsp::mdctInverse(p, 10); }},
  };
  for (const rowCase& rc : cases) {
    SCOPED_TRACE(rc.what);
    // Two full pages are refilled for each case, so leftovers from the previous case cannot hide a
    // stray write.
    std::vector<double> before = fill(0, 2 * kPage), want = before;
    rc.expected(want.data() + rc.index);
    EXPECT_EQ(rc.call(*this), &a);
    std::vector<double> got = read(0, 2 * kPage);
    for (int i = 0; i < 2 * kPage; i++) {
      if (i < rc.index || i >= rc.end) {
        ASSERT_EQ(got[i], before[i]) << "slot " << i << " outside the region";
      } else {
        ASSERT_EQ(got[i], want[i]) << "slot " << i;
      }
    }
  }
}

// Besides sizes that are too small or negative, a region must not reach the page end: fft of 512
// at kPage-1024 covers 1024 slots ending exactly at the boundary and is refused. Refusing must not
// create pages either.
TEST_F(DspRows, RefusalsLeaveMemoryUntouchedAndReturnTheFirstCell) {
  const std::pair<const char*, std::function<double*(DspRows&)>> cases[] = {
      {"fft(0, 8): too small", [](DspRows& t) { return t.transform(kTransformFft, 0, 8); }},
      {"rfft(0, 15)", [](DspRows& t) { return t.transform(kTransformRfft, 0, 15); }},
      {"fft_permute(0, -64)", [](DspRows& t) { return t.transform(kTransformFftPermute, 0, -64); }},
      {"mdct(0, 16): too small for the MDCT", [](DspRows& t) { return t.mdct(0, 0, 16); }},
      {"fft of 512 ending at the page boundary",
       [](DspRows& t) { return t.transform(kTransformFft, kPage - 1024, 512); }},
      {"rfft of 64 ending at the page boundary",
       [](DspRows& t) { return t.transform(kTransformRfft, kPage - 64, 64); }},
      {"irfft crossing into the next page", [](DspRows& t) { return t.transform(kTransformIrfft, kPage - 10, 64); }},
      {"mdct of 64 claims 128 slots", [](DspRows& t) { return t.mdct(0, kPage - 128, 64); }},
      {"imdct of 64 claims 128 slots", [](DspRows& t) { return t.mdct(1, kPage - 100, 64); }},
      {"fft at index -2 (-1 rounds to slot 0)", [](DspRows& t) { return t.transform(kTransformFft, -2, 16); }},
      {"fft past the last slot", [](DspRows& t) { return t.transform(kTransformFft, kMemSlots, 16); }},
      {"mdct at a NaN index", [](DspRows& t) { return t.mdct(0, std::nan(""), 64); }},
      {"unknown transform kind", [](DspRows& t) { return t.transform(5, 0, 64); }},
  };
  for (const auto& [what, call] : cases) {
    SCOPED_TRACE(what);
    std::vector<double> before = fill(0, 2 * kPage);
    uint32_t bytes = memoryBytesInUse;
    EXPECT_EQ(call(*this), &a);
    EXPECT_EQ(read(0, 2 * kPage), before);
    EXPECT_EQ(memoryBytesInUse, bytes) << "a refused call created a page";
  }
}

// kPage-1025 plus 1024 slots ends at kPage-1, one short of the boundary, which runs.
TEST_F(DspRows, RegionOneSlotShortOfThePageEndRuns) {
  std::vector<double> before = fill(0, kPage), want = before;
  dsp::fftForward(want.data() + kPage - 1025, 9);
  EXPECT_EQ(transform(kTransformFft, kPage - 1025, 512), &a);
  EXPECT_EQ(read(0, kPage), want);
  // The expected copy is taken from memory after the fft, so the second comparison covers only the
  // MDCT.
  want = read(0, kPage);
  dsp::mdctForward(want.data() + kPage - 129, 6);
  EXPECT_EQ(mdct(0, kPage - 129, 64), &a);
  EXPECT_EQ(read(0, kPage), want);
}

// Page 5 has not been touched before this call, so its zero cells are transformed and stay zero.
TEST_F(DspRows, TouchingARegionCreatesItsPage) {
  EXPECT_FALSE(pageExists(5));
  transform(kTransformFft, 5 * kPage + 100, 16);
  EXPECT_TRUE(pageExists(5));
  for (int i = 5 * kPage; i < 6 * kPage; i++) ASSERT_EQ(*slot(i), 0);  // zeros transform to zeros
}

TEST_F(DspRows, MemoryLimitRefusesAnAbsentPage) {
  slot(0);  // the page table and page 0 exist
  memoryLimit = memoryBytesInUse + 1;  // no further page
  uint32_t bytes = memoryBytesInUse;
  // Every call here needs an absent page and is refused without allocating it.
  EXPECT_EQ(transform(kTransformFft, 3 * kPage, 64), &a);
  EXPECT_EQ(mdct(1, 4 * kPage, 64), &a);
  a = 7 * kPage; b = 8 * kPage; c = 32;
  EXPECT_EQ(dspConvolveC(&mem, &a, &b, &c), &a);
  EXPECT_EQ(dspConvolveR(&mem, &a, &b, &c), &a);
  EXPECT_EQ(memoryBytesInUse, bytes);
  EXPECT_FALSE(pageExists(3) || pageExists(4) || pageExists(7) || pageExists(8));

  // With room for one page, the source is fetched first and the
  // destination is refused.
  memoryLimit = memoryBytesInUse + 2 * kPage * sizeof(double) - 1;
  // Page 0 exists already, so refilling it costs no memory; unchanged contents show the
  // convolution wrote nothing.
  std::vector<double> page0 = fill(0, kPage);
  a = 7 * kPage; b = 8 * kPage; c = 32;
  EXPECT_EQ(dspConvolveC(&mem, &a, &b, &c), &a);
  // Source page 8 takes the one page of room, so destination page 7 cannot be created.
  EXPECT_TRUE(pageExists(8));
  EXPECT_FALSE(pageExists(7));
  EXPECT_EQ(read(0, kPage), page0);
}

// A convolution region must fit inside one page: 8193 complex values need 16386 slots, and a
// region starting 30 slots before a boundary with 16 values crosses it.
TEST_F(DspRows, ConvolveRefusals) {
  struct refusal { const char* what; bool complex; double dest, src, size; };
  const refusal cases[] = {
      {"size 0", true, 0, kPage, 0},
      {"negative size", false, 0, kPage, -4},
      {"convolve_c of 8193 values needs 16386 slots", true, 2 * kPage, kPage, 8193},
      {"convolve_r of 16385 slots", false, 2 * kPage, kPage, 16385},
      {"destination crosses a page", true, kPage - 30, 2 * kPage, 16},
      {"source crosses a page", false, 2 * kPage, 2 * kPage - 30, 32},
      {"negative destination", true, -2, kPage, 16},
      {"source past the last slot", false, 0, kMemSlots, 16},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    std::vector<double> before = fill(0, 3 * kPage);
    a = r.dest; b = r.src; c = r.size;
    EXPECT_EQ((r.complex ? dspConvolveC : dspConvolveR)(&mem, &a, &b, &c), &a);
    EXPECT_EQ(read(0, 3 * kPage), before);
  }
}

// A region may end exactly at the page boundary for the convolutions.
TEST_F(DspRows, ConvolveMultipliesUpToTheEvenCount) {
  for (int size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 24, 31, 8191, 8192}) {
    SCOPED_TRACE(size);
    // The destination ends exactly at the page boundary and the source starts at the next page.
    int dest = kPage - 2 * size, src = kPage;
    // Seeds derived from the size give each size different data.
    std::vector<double> d = fill(0, kPage, size), s = fill(kPage, 2 * kPage, size + 100);
    std::vector<double> want = d;
    // Only an even count of complex values is multiplied: size 9 processes 8 values, 16 slots, and
    // the full-page comparison requires every other slot to stay as filled.
    dsp::convolveComplex(want.data() + dest, s.data(), size & ~1);
    a = dest; b = src; c = size;
    EXPECT_EQ(dspConvolveC(&mem, &a, &b, &c), &a);
    EXPECT_EQ(read(0, kPage), want);
    EXPECT_EQ(read(kPage, 2 * kPage), s);
    // The last value of an odd count is left alone.
    if (size % 2) {
      EXPECT_EQ(*slot(kPage - 1), d[kPage - 1]);
    }
  }
  // For real spectra the first two slots are multiplied on their own as plain products, and later
  // pairs as complex products; the loop needs 2j+1 < slots, so with 5 slots pair 1 (slots 2, 3) is
  // multiplied and slot 4 is left as filled.
  for (int slots : {1, 2, 3, 4, 5, 8, 9, 15, 16, 17, 23, 24, 16383, 16384}) {
    SCOPED_TRACE(slots);
    int dest = kPage - slots, src = kPage;
    std::vector<double> d = fill(0, kPage, slots), s = fill(kPage, 2 * kPage, slots + 100);
    std::vector<double> want = d;
    want[dest] *= s[0];
    // With a single slot only the first product exists.
    if (slots >= 2) want[dest + 1] *= s[1];
    for (int j = 1; 2 * j + 1 < slots; j++) {
      double dr = d[dest + 2 * j], di = d[dest + 2 * j + 1], sr = s[2 * j], si = s[2 * j + 1];
      want[dest + 2 * j] = dr * sr - di * si;
      want[dest + 2 * j + 1] = dr * si + di * sr;
    }
    a = dest; b = src; c = slots;
    EXPECT_EQ(dspConvolveR(&mem, &a, &b, &c), &a);
    EXPECT_EQ(read(0, kPage), want);
  }
}

// Under AddressSanitizer, a convolution that strays past either end of its
// regions hits the end of a page allocation. Regions are put at the very
// start and the very end of pages for every awkward size.
TEST_F(DspRows, OddConvolveSizesStayInsideTheirRegions) {
  for (int size = 1; size <= 40; size++) {
    for (bool atEnd : {false, true}) {
      SCOPED_TRACE(testing::Message() << "size " << size << (atEnd ? " at page ends" : " at page starts"));
      int complexSlots = 2 * size;
      std::vector<double> before = fill(0, 2 * kPage, size);
      // The complex call uses 2*size slots, ending at the page end or starting at the page start.
      a = atEnd ? kPage - complexSlots : 0;
      b = atEnd ? 2 * kPage - complexSlots : kPage;
      c = size;
      dspConvolveC(&mem, &a, &b, &c);
      // c still holds size, so the real call takes size slots, inside the region the complex call
      // used.
      a = atEnd ? kPage - size : 0;
      b = atEnd ? 2 * kPage - size : kPage;
      dspConvolveR(&mem, &a, &b, &c);
      // Outside the destination regions nothing changes.
      std::vector<double> after = read(0, 2 * kPage);
      // Because the real destination lies inside the complex one, only the complex destination may
      // change.
      int destFrom = atEnd ? kPage - complexSlots : 0, destTo = atEnd ? kPage : complexSlots;
      for (int i = 0; i < 2 * kPage; i++)
        if (i < destFrom || i >= destTo) {
          ASSERT_EQ(after[i], before[i]) << "slot " << i;
        }
    }
  }
}

}  // namespace
