// The file, slider and bypass built-ins called the way compiled effect code
// calls them: the effect first, then the operand cells.
#include <gtest/gtest.h>

#include <filesystem>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "tests/files_fixtures.h"
#include "vm/builtins.h"
#include "vm/memory.h"
#include "vm/vm.h"

using namespace filesTest;

namespace {

// Drives the file built-ins directly on an effectInstance whose host looks up data files under a
// scratch "data" directory. Each built-in takes the effect first and then pointers to its operand
// cells, as compiled code passes them.
class FileRows : public testing::Test {
 protected:
  void SetUp() override {
    host.dataDir = dir.path("data");
    std::filesystem::create_directories(host.dataDir + "/loops");
    fx.host = &host;
    fx.vm = vmCreate();
  }
  void TearDown() override {
    // Closes every slot, including the ones a test opened with fileSlotOpen rather than through
    // the built-ins, before the VM's memory is freed.
    for (fileSlot& s : fx.files) fileSlotClose(&s);
    vmFreeMemory(fx.vm);
    vmDestroy(fx.vm);
  }
  void dataFile(const std::string& name, const std::vector<uint8_t>& content) {
    writeFile(host.dataDir + "/" + name, content);
  }
  void textFile(const std::string& name, const std::string& text) {
    dataFile(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Reads one cell of the VM's memory, where file_mem stores what it reads.
  double mem(int index) { return *memSlot(&vmMemoryOf(fx.vm)->mem, index); }
  int open(double index) { return static_cast<int>(fileOpenBuiltin(&fx, &index)); }
  double avail(double h) { return fileAvailBuiltin(&fx, &h); }
  double fileMem(double h, double offset, double length) { return fileMemBuiltin(&fx, &h, &offset, &length); }

  scratchDir dir;
  effectHost host;
  effectInstance fx;
};

}  // namespace

// Handles are slot numbers. open(0) gets 1 because slot 0 is never handed out. A failed open (a
// bad index or an unreadable file) gives -1 and leaves the slot empty.
TEST_F(FileRows, OpenByIndexHandsOutTheLowestClosedSlot) {
  dataFile("a.raw", bytes().f32(1).b);
  dataFile("b.raw", bytes().f32(2).b);
  fx.fileNames = {"a.raw", "b.raw", "missing.raw"};
  EXPECT_EQ(open(3), -1);  // one past the last "filename:" entry
  EXPECT_EQ(open(-1), -1);
  EXPECT_EQ(open(2), -1);  // cannot be opened
  EXPECT_EQ(fx.files[1].file, nullptr);
  EXPECT_EQ(open(0), 1);
  // The index is truncated, so 1.99 opens "b.raw" into the next free slot, 2.
  EXPECT_EQ(open(1.99), 2);  // truncated to index 1
  double h = 1;
  // A successful close returns 0 and writes -1 into the handle's cell, so the freed slot 1 is the
  // lowest free one again.
  EXPECT_EQ(fileCloseBuiltin(&fx, &h), 0);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(open(1), 1);  // slot 1 is free again
  // With slots 1 and 2 held, ten more opens fill slots 3 to 12. The next open finds no free slot.
  for (int slot = 3; slot <= 12; ++slot) EXPECT_EQ(open(0), slot);
  EXPECT_EQ(open(0), -1);  // all twelve are open
  EXPECT_EQ(fx.files[0].file, nullptr);  // slot 0 is never handed out
}

// Which cell is passed decides the meaning. A file slider's own variable opens that slider's
// current file, fileList[currentFile] joined to fileDir, here "loops/beat.raw" with one item.
TEST_F(FileRows, OpenOnAFileSliderCellOpensItsCurrentFile) {
  dataFile("loops/beat.raw", bytes().f32(0.5f).b);
  dataFile("index0.raw", bytes().f32(7).f32(8).b);
  fx.fileNames = {"index0.raw"};
  double slider1 = 0, slider2 = 0, slider3 = 0;
  fx.sliders[0].variable = &slider1;
  fx.sliders[0].isFileSlider = 1;
  fx.sliders[0].fileDir = "loops/";
  fx.sliders[0].fileList = {"other.raw", "beat.raw"};
  fx.sliders[0].currentFile = 1;
  slider1 = 1;
  fx.sliders[1].variable = &slider2;  // not a file slider
  fx.sliders[2].variable = &slider3;
  fx.sliders[2].isFileSlider = 1;  // no current file
  fx.sliders[2].currentFile = -1;

  EXPECT_EQ(fileOpenBuiltin(&fx, &slider1), 1);
  EXPECT_EQ(fx.files[1].remaining, 1u);
  // Slider 2's value 0 would be a valid index, yet its own cell gives -1 because it is not a file
  // slider. Slider 3 is a file slider with no current file.
  EXPECT_EQ(fileOpenBuiltin(&fx, &slider2), -1);
  EXPECT_EQ(fileOpenBuiltin(&fx, &slider3), -1);
  // An equal value in another cell is a "filename:" index: 1 is out of range,
  // 0 opens index0.raw.
  double copy = slider1;
  EXPECT_EQ(fileOpenBuiltin(&fx, &copy), -1);
  slider1 = 0;
  copy = slider1;
  // Slot 1 still holds beat.raw, so index0.raw goes into slot 2 and has two items.
  EXPECT_EQ(fileOpenBuiltin(&fx, &copy), 2);
  EXPECT_EQ(fx.files[2].remaining, 2u);
}

// Covers slot 0 with nothing open in it, one past the last slot (13), a negative handle and a huge
// one. Each read built-in returns its neutral value and leaves the cells alone, except file_riff,
// which zeroes both outputs.
TEST_F(FileRows, InvalidHandlesDoNothing) {
  double cell = 5;
  for (double h : {0.0, 13.0, -1.0, 1e300}) {
    SCOPED_TRACE(h);
    double handle = h;
    if (h != 0) {
      EXPECT_EQ(fileCloseBuiltin(&fx, &handle), -1);
    }
    EXPECT_EQ(handle, h);
    EXPECT_EQ(fileVarBuiltin(&fx, &handle, &cell), &cell);
    EXPECT_EQ(cell, 5);
    EXPECT_EQ(fileMemBuiltin(&fx, &handle, &cell, &cell), 0);
    EXPECT_EQ(fileAvailBuiltin(&fx, &handle), 0);
    EXPECT_EQ(fileTextBuiltin(&fx, &handle), 0);
    EXPECT_EQ(fileRewindBuiltin(&fx, &handle), &handle);
    double nch = 9, srate = 9;
    EXPECT_EQ(fileRiffBuiltin(&fx, &handle, &nch, &srate), &nch);
    EXPECT_EQ(nch, 0);
    EXPECT_EQ(srate, 0);
  }
  // Closing handle 0 is refused, and the handle's cell keeps its value.
  double zero = 0;
  EXPECT_EQ(fileCloseBuiltin(&fx, &zero), -1);
  EXPECT_EQ(zero, 0);
}

// Stereo "100s" is 100 frames, so 200 interleaved items. file_riff returns the pointer to its
// first output cell, after filling in the channel count and rate.
TEST_F(FileRows, StereoWavThroughRiffAvailAndMem) {
  runTool("sox -r 32000 -c 2 -n -b 16 " + host.dataDir + "/st.wav synth 100s sine 300 sine 900");
  runTool("sox " + host.dataDir + "/st.wav -t raw -e signed -b 16 " + dir.path("st.raw"));
  std::vector<uint8_t> raw = readFile(dir.path("st.raw"));
  fx.fileNames = {"st.wav"};
  double h = open(0);
  ASSERT_EQ(h, 1);
  double nch = 0, srate = 0;
  EXPECT_EQ(fileRiffBuiltin(&fx, &h, &nch, &srate), &nch);
  EXPECT_EQ(nch, 2);
  EXPECT_EQ(srate, 32000);
  EXPECT_EQ(avail(h), 200);
  EXPECT_EQ(fileTextBuiltin(&fx, &h), 0);
  // Asking for 1000 items stores only the 200 the file has, and that count is the result.
  EXPECT_EQ(fileMem(h, 0, 1000), 200);
  EXPECT_EQ(avail(h), 0);
  for (int i = 0; i < 200; ++i) {
    int s = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    // Negative samples are divided by 32768 and positive ones by 32767, so -32768 and 32767 both
    // map to full scale.
    ASSERT_EQ(mem(i), s < 0 ? s / 32768.0 : s / 32767.0) << i;
  }
  // Rewind hands back the argument's own cell and starts over.
  EXPECT_EQ(fileRewindBuiltin(&fx, &h), &h);
  EXPECT_EQ(avail(h), 200);
  double v = 0;
  EXPECT_EQ(fileVarBuiltin(&fx, &h, &v), &v);
  EXPECT_EQ(v, mem(0));
  // file_var consumes one item, the same first sample file_mem stored in mem(0).
  EXPECT_EQ(avail(h), 199);
}

TEST_F(FileRows, MemClipsTheRangeToMemory) {
  bytes b;
  for (int i = 0; i < 200; ++i) b.f32(static_cast<float>(i + 1));
  dataFile("n.raw", b.b);
  fx.fileNames = {"n.raw"};
  double h = open(0);
  struct memCase { double offset, length; double count; int firstSlot; };
  // -10 + 0.0001 truncates toward zero to -9: the part below memory takes
  // nine items off the length, leaving eleven for slots 0 to 10.
  for (memCase c : {memCase{-10, 20, 11, 0}, memCase{-10.5, 20, 10, 0}, memCase{kMemSlots - 6, 100, 6, kMemSlots - 6},
                    memCase{kMemSlots, 5, 0, 0}, memCase{16380, 10, 10, 16380},
                    memCase{2.99995, 1.99995, 2, 3}, memCase{5, -3, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    fileRewindBuiltin(&fx, &h);
    // The file always starts at item 1, so items clipped below memory are skipped in the range,
    // not in the file. -10.5 becomes -10 and leaves 10. Six items fit below kMemSlots. An offset
    // of kMemSlots or a negative length stores nothing. 2.99995 and 1.99995 come out as 3 and 2.
    EXPECT_EQ(fileMem(h, c.offset, c.length), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(mem(c.firstSlot + i), i + 1);
  }
  // A short file stops the transfer at its end.
  fileRewindBuiltin(&fx, &h);
  // A short file stops the transfer: 500 requested, but only 200 items exist.
  EXPECT_EQ(fileMem(h, 1000, 500), 200);
}

// The text holds three values with no newline after the last. file_text is 1 and file_riff reports
// 0 channels. file_mem stores only the first two and leaves mem(2) at 0, after which avail is 0.
TEST_F(FileRows, TextFileEndOfFileRule) {
  textFile("t.txt", "1, 2, 3");
  fx.fileNames = {"t.txt"};
  double h = open(0);
  EXPECT_EQ(fileTextBuiltin(&fx, &h), 1);
  double nch = 5, srate = 5;
  fileRiffBuiltin(&fx, &h, &nch, &srate);
  EXPECT_EQ(nch, 0);
  EXPECT_EQ(fileMem(h, 0, 10), 2);
  EXPECT_EQ(mem(0), 1);
  EXPECT_EQ(mem(1), 2);
  EXPECT_EQ(mem(2), 0);
  EXPECT_EQ(avail(h), 0);

  fileRewindBuiltin(&fx, &h);
  double v = 0;
  for (double expected : {1.0, 2.0, 3.0}) {
    // Read one at a time with file_var, all three values arrive. avail reports 1, not a count,
    // before each one.
    EXPECT_EQ(avail(h), 1);
    fileVarBuiltin(&fx, &h, &v);
    EXPECT_EQ(v, expected);
  }
  EXPECT_EQ(avail(h), 0);
}

// Slot 0 is opened for writing directly, so handle 0 is valid here. avail reports -1 for a writing
// slot, and file_var and file_mem write their cells to the file rather than reading.
TEST_F(FileRows, StateSlotWritesThroughVarAndMem) {
  std::string path = dir.path("state.raw");
  ASSERT_EQ(fileSlotOpen(&fx.files[0], path.c_str(), kOpenWrite), 1);
  double h = 0, v = 0.25;
  EXPECT_EQ(avail(h), -1);
  EXPECT_EQ(fileVarBuiltin(&fx, &h, &v), &v);
  *memSlot(&vmMemoryOf(fx.vm)->mem, 10) = -2;
  *memSlot(&vmMemoryOf(fx.vm)->mem, 11) = 8;
  EXPECT_EQ(fileMem(h, 10, 2), 2);
  fileSlotClose(&fx.files[0]);

  ASSERT_EQ(fileSlotOpen(&fx.files[0], path.c_str(), kOpenRawFloats), 1);
  // Reopened as raw floats, the file holds the three values in write order: v, then mem 10 and 11.
  EXPECT_EQ(avail(h), 3);
  EXPECT_EQ(fileMem(h, 100, 3), 3);
  EXPECT_EQ(mem(100), 0.25);
  EXPECT_EQ(mem(101), -2);
  EXPECT_EQ(mem(102), 8);
}

// "1000s" of stereo gives 2000 items. After file_mem drains them, file_var at the end leaves its
// cell at 3.
TEST_F(FileRows, OggStreamAvailCountsDownToZero) {
  runTool("sox -r 44100 -c 2 -n -b 16 " + dir.path("s.wav") + " synth 1000s sine 440");
  runTool("oggenc -Q -o " + host.dataDir + "/s.ogg " + dir.path("s.wav"));
  fx.fileNames = {"s.ogg"};
  double h = open(0);
  ASSERT_EQ(h, 1);
  double nch = 0, srate = 0;
  fileRiffBuiltin(&fx, &h, &nch, &srate);
  EXPECT_EQ(nch, 2);
  EXPECT_EQ(srate, 44100);
  EXPECT_EQ(avail(h), 2000);
  EXPECT_EQ(fileMem(h, 0, 5000), 2000);
  EXPECT_EQ(avail(h), 0);
  double v = 3;
  fileVarBuiltin(&fx, &h, &v);
  EXPECT_EQ(v, 3);
}

TEST_F(FileRows, RiffIsZeroForFilesThatAreNotWavOrOgg) {
  dataFile("x.raw", bytes().f32(1).b);
  // A fmt chunk declaring 12-bit PCM, which is refused, so the ".wav" is read as raw floats with 0
  // channels.
  dataFile("loops/y.wav", bytes().fmt(1, 1, 8000, 2, 12).tag("data").u32(4).u32(0).riff());
  fx.fileNames = {"x.raw", "loops/y.wav"};
  for (double index : {0.0, 1.0}) {
    // Clears the status text so each open's message is checked alone.
    host.statusText[0] = 0;
    double h = open(index), nch = 4, srate = 4;
    fileRiffBuiltin(&fx, &h, &nch, &srate);
    EXPECT_EQ(nch, 0);
    EXPECT_EQ(srate, 0);
    // Raw floats by name say nothing; a ".wav" read as raw floats says why.
    EXPECT_STREQ(host.statusText, index == 0 ? ""
                                             : "Data file loops/y.wav: PCM must have 8, 16, 24 or 32 bits; "
                                               "read as raw floats");
  }
}

// Two effects in the host's queue, numbered 1 and 2 by position. Each has eight slider variables
// pointing into its own row of cells. Second's slider 6 (index 5) is described but has no cell.
class EffectRows : public testing::Test {
 protected:
  void SetUp() override {
    for (auto* fx : {&first, &second}) {
      fx->host = &host;
      host.queue.push_back(fx);
      for (int k = 0; k < 8; ++k) fx->sliders[k].variable = &cells[fx == &second][k];
    }
    second.sliders[2].description = "Gain";
    second.sliders[5].variable = nullptr;
    second.sliders[5].description = "No cell";
  }
  void TearDown() override { host.queue.clear(); }
  // The built-ins are called from the first effect. A null value pointer makes set_slider and
  // bypass only read.
  double set(double x, double v) { return setSliderBuiltin(&first, &x, &v); }
  double get(double x) { return setSliderBuiltin(&first, &x, nullptr); }
  double bypass(double x, double v) { return setBypassBuiltin(&first, &x, &v); }
  double bypassOf(double x) { return setBypassBuiltin(&first, &x, nullptr); }

  effectHost host;
  effectInstance first, second;
  double cells[2][8] = {};
};

TEST_F(EffectRows, SetAndGetSliderOfAnotherEffect) {
  // 2.3 is effect 2, slider 3, index 2. Setting it writes the cell, sets bit 2 of changedSliders,
  // and sets bit 4 of pendingRuns.
  EXPECT_EQ(set(2.3, 5), 5);
  EXPECT_EQ(cells[1][2], 5);
  EXPECT_EQ(second.changedSliders, 1 << 2);
  EXPECT_EQ(second.pendingRuns, 1 << 4);
  EXPECT_EQ(get(2.3), 5);
  EXPECT_EQ(set(2.3, 1e9), 1e9);  // no range check

  cells[0][0] = 7;
  EXPECT_EQ(get(1.1), 7);   // get needs no description
  EXPECT_EQ(get(1.0), 0);   // slider 0 does not exist
  EXPECT_EQ(get(1.9), 0);   // nor does slider 9
  EXPECT_EQ(get(3.1), 0);   // nor effect 3
  EXPECT_EQ(get(-1.1), 0);
  // A slider is used only when its variable is present. Setting also needs a description, as 2.2
  // shows, while getting 1.1 does not.
  EXPECT_EQ(get(2.6), 0);   // defined, but without a value cell
  EXPECT_EQ(set(2.6, 4), 0);
  EXPECT_EQ(set(2.2, 4), 0);  // undefined slider
  EXPECT_EQ(cells[1][1], 0);
  EXPECT_EQ(set(3.3, 4), 0);
  EXPECT_EQ(second.changedSliders, 1 << 2);
}

TEST_F(EffectRows, BypassOfAnotherEffect) {
  EXPECT_EQ(bypass(2, 1), 1);
  EXPECT_EQ(second.bypassed, 1);
  EXPECT_EQ(host.redrawPending, 1);
  EXPECT_EQ(bypassOf(2), 1);
  EXPECT_EQ(bypassOf(1), 0);
  // The value is the result even when it counts as off, which 0.00005 does here, clearing
  // bypassed.
  EXPECT_EQ(bypass(2, 0.00005), 0.00005);  // too small to count as on
  EXPECT_EQ(second.bypassed, 0);
  host.redrawPending = 0;
  EXPECT_EQ(bypass(3, 1), 1);  // no such effect: the value is still the result
  EXPECT_EQ(host.redrawPending, 0);
  EXPECT_EQ(bypassOf(3), 0);
  EXPECT_EQ(bypassOf(0), 0);
}

// A pointer to one of the caller's slider cells adds that slider's bit, so slider index 1 gives 2.
// Any other cell's value is ORed in as a mask: 2 | 5 = 7, then 7 | 128 = 135.
TEST_F(EffectRows, SliderChangeOrsIntoTheCallersMask) {
  EXPECT_EQ(sliderChangeBuiltin(&first, first.sliders[1].variable), 2);
  double five = 5;
  EXPECT_EQ(sliderChangeBuiltin(&first, &five), 7);
  EXPECT_EQ(first.changedSliders, 7);
  // A value equal to a slider's is just a mask.
  double copy = 128;
  *first.sliders[7].variable = 128;
  EXPECT_EQ(sliderChangeBuiltin(&first, &copy), 135);
  // Slider 7's own cell adds bit 7 (128), which the mask already holds, so the result stays 135.
  EXPECT_EQ(sliderChangeBuiltin(&first, first.sliders[7].variable), 135);
  EXPECT_EQ(second.changedSliders, 0);
}
