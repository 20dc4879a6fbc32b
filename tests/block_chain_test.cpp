// The effect chain of processBlock/processEffect, driven with real effect
// code: chunking, the chain flags, bypass, triggers, pending work and the
// timing counters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/processBlock.h"
#include "effects/recordingWriter.h"
#include "effects/sampleConversion.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "tests/allocationCounter.h"
#include "vm/memory.h"
#include "vm/vm.h"

namespace {

// Source text for the five sections. The designated initialisers in the tests fill only the ones
// they need and leave the rest empty.
struct sections {
  std::string init = {}, slider = {}, block = {}, sample = {}, serialize = {};
};

class Chain : public ::testing::Test {
 protected:
  // uiActive must be set, because with it at 0 processBlock leaves buffers alone, as
  // NothingHappensBeforeTheInterfaceRuns shows. The default format is 48000 Hz, stereo, 16 bits.
  void SetUp() override {
    hostInit(&host);
    host.uiActive = 1;
    setAudioFormat(&host, 48000, 2, 16);
  }
  void TearDown() override { hostDestroy(&host); }

  void format(int nch, int bps) { setAudioFormat(&host, 48000, nch, bps); }

  // Compiles all five sections, empty ones included, and fails the test on any compile error. It
  // then appends the effect to host.queue, so the order of add calls is the chain order.
  effectInstance* add(const sections& s) {
    auto* fx = new effectInstance;
    createEffect(fx, &host);
    setEffectFormat(fx, host.srate, host.nch, host.bps);
    const std::pair<sectionIndex, const std::string*> all[] = {
        {kSecInit, &s.init},   {kSecSlider, &s.slider},       {kSecBlock, &s.block},
        {kSecSample, &s.sample}, {kSecSerialize, &s.serialize}};
    for (auto [which, text] : all) {
      const char* error = compileSection(fx, which, *text, 1);
      EXPECT_EQ(error, nullptr) << *text << ": " << (error ? error : "");
    }
    host.queue.push_back(fx);
    return fx;
  }

  static double var(effectInstance* fx, const char* name) { return *vmGetVariable(fx->vm, name); }

  // Interleaved 16-bit frames with distinct values on both channels.
  static std::vector<int16_t> ramp16(int frames, int nch) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * nch);
    // Values run from -10000 to 9999 in steps of 37, so the two samples of every frame differ.
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    return v;
  }

  template <typename T>
  void process(std::vector<T>& buffer) {
    // processBlock takes the length in bytes, not in samples or frames.
    processBlock(&host, buffer.data(), static_cast<int>(buffer.size() * sizeof(T)));
  }

  effectHost host;
};

TEST_F(Chain, BufferIsCutIntoChunksOfBlockSize) {
  // 10000 frames are cut into chunks of 4096, 4096 and 1808. samplesblock counts frames, and b1 to
  // b3 keep the last three chunk sizes.
  effectInstance* fx = add({.block = "blocks += 1; b3 = b2; b2 = b1; b1 = samplesblock;"});
  std::vector<int16_t> buffer = ramp16(10000, 2);
  process(buffer);
  EXPECT_EQ(var(fx, "blocks"), 3);
  EXPECT_EQ(var(fx, "b3"), 4096);
  EXPECT_EQ(var(fx, "b2"), 4096);
  EXPECT_EQ(var(fx, "b1"), 1808);
}

TEST_F(Chain, BlockSizeIsKeptWithinOneTo4096) {
  effectInstance* fx = add({.block = "blocks += 1; last = samplesblock;"});
  std::vector<int16_t> buffer = ramp16(5, 2);
  // A block size of 0 is raised to 1, so 5 frames run 5 blocks and the work buffer holds one frame
  // of two channels. 10000 is lowered to 4096, so the same 5 frames add one block.
  host.blockSize = 0;
  process(buffer);
  EXPECT_EQ(host.blockSize, 1);
  EXPECT_EQ(var(fx, "blocks"), 5);
  EXPECT_EQ(var(fx, "last"), 1);
  EXPECT_EQ(host.workBufLen, 2);
  host.blockSize = 10000;
  process(buffer);
  EXPECT_EQ(host.blockSize, 4096);
  EXPECT_EQ(var(fx, "blocks"), 6);
  EXPECT_EQ(host.workBufLen, 4096 * 2);
}

TEST_F(Chain, NothingHappensBeforeTheInterfaceRuns) {
  // With the interface not running, no effect code runs, the buffer stays dry and even the scope
  // countdown is left untouched.
  host.uiActive = 0;
  effectInstance* fx = add({.block = "blocks += 1;", .sample = "spl0 = 0; spl1 = 0;"});
  std::vector<int16_t> buffer = ramp16(100, 2);
  const std::vector<int16_t> dry = buffer;
  host.scopeCountdown = 7;
  process(buffer);
  EXPECT_EQ(buffer, dry);
  EXPECT_EQ(var(fx, "blocks"), 0);
  EXPECT_EQ(host.scopeCountdown, 7);
  // An offline render has its own way through.
  host.offlineRender = 1;
  process(buffer);
  EXPECT_EQ(var(fx, "blocks"), 1);
  EXPECT_EQ(buffer, std::vector<int16_t>(buffer.size(), 0));
}

TEST_F(Chain, SingleEffectWithoutSampleCodeLeavesTheBuffer) {
  effectInstance* fx = add({.block = "blocks += 1;"});
  // A lone effect without @sample leaves the samples bit for bit as they were.
  std::vector<int16_t> buffer = ramp16(300, 2);
  const std::vector<int16_t> dry = buffer;
  process(buffer);
  EXPECT_EQ(buffer, dry);
  EXPECT_EQ(var(fx, "blocks"), 1);
}

TEST_F(Chain, EffectsBetweenFirstAndLastPassDoubles) {
  // A third of a 16-bit sample is not a 16-bit sample: only when the middle
  // effects see doubles does multiplying back by three restore the input.
  add({.sample = "spl0 = spl0 / 3; spl1 = spl1 / 3;"});
  add({.sample = "spl0 = spl0 + 0.125; spl1 = spl1 - 0.125;"});
  add({.sample = "spl0 = spl0 - 0.125; spl1 = spl1 + 0.125;"});
  add({.sample = "spl0 = spl0 * 3; spl1 = spl1 * 3;"});
  std::vector<int16_t> buffer = ramp16(5000, 2);
  const std::vector<int16_t> dry = buffer;
  process(buffer);
  EXPECT_EQ(buffer, dry);
}

TEST_F(Chain, LastEffectWithoutSampleCodeStillWritesTheBuffer) {
  add({.sample = "spl0 = spl0 * 0.5; spl1 = 0 - spl1;"});
  effectInstance* second = add({.block = "blocks += 1;"});
  // 1000 halved is 500 and 1000 negated is -1000; -2000 halved is -1000 and 3000 negated is -3000.
  std::vector<int16_t> buffer = {1000, 1000, -2000, 3000};
  process(buffer);
  EXPECT_EQ(buffer, std::vector<int16_t>({500, -1000, -1000, -3000}));
  EXPECT_EQ(var(second, "blocks"), 1);
}

TEST_F(Chain, FirstEffectWithoutSampleCodeStillFillsTheWorkBuffer) {
  add({.block = "blocks += 1;"});
  add({.sample = "spl0 = spl0 * 0.5; spl1 = spl1 * 0.25;"});
  // The second effect halves the left and quarters the right, so 4000 becomes 1000.
  std::vector<int16_t> buffer = {1000, 1000, -2000, 4000};
  process(buffer);
  EXPECT_EQ(buffer, std::vector<int16_t>({500, 250, -1000, 1000}));
}

TEST_F(Chain, BypassedEffectsAreSkippedAndTheFlagsMoveOn) {
  effectInstance* a = add({.block = "blocks += 1;", .sample = "spl0 = 0; spl1 = 0;"});
  add({.sample = "spl0 = spl0 * 2; spl1 = spl1 * 2;"});
  effectInstance* c = add({.block = "blocks += 1;", .sample = "spl0 = 0; spl1 = 0;"});
  // Only the middle effect runs, doubling each sample, and 16000 doubled still fits 16 bits. The
  // zero block counts show that bypassed effects skip @block too.
  a->bypassed = 1;
  c->bypassed = 1;
  std::vector<int16_t> buffer = {100, -100, 16000, -16000};
  process(buffer);
  EXPECT_EQ(buffer, std::vector<int16_t>({200, -200, 32000, -32000}));
  EXPECT_EQ(var(a, "blocks"), 0);
  EXPECT_EQ(var(c, "blocks"), 0);
}

TEST_F(Chain, BypassAllKeepsTheDryInputWhileEffectsRun) {
  std::vector<effectInstance*> fx;
  for (int i = 0; i < 3; i++)
    fx.push_back(add({.block = "blocks += 1;", .sample = "n += 1; spl0 = 0.9; spl1 = -0.9;"}));
  // Every effect still runs its @block and @sample, 64 frames each, yet the buffer keeps its
  // input.
  host.bypassAll = 1;
  std::vector<int16_t> buffer = ramp16(64, 2);
  const std::vector<int16_t> dry = buffer;
  process(buffer);
  EXPECT_EQ(buffer, dry);
  for (effectInstance* e : fx) {
    EXPECT_EQ(var(e, "blocks"), 1);
    EXPECT_EQ(var(e, "n"), 64);
  }
  // Also with a single effect, which is first but then not last.
  host.queue.resize(1);
  destroyEffect(fx[1]); delete fx[1];
  destroyEffect(fx[2]); delete fx[2];
  process(buffer);
  EXPECT_EQ(buffer, dry);
  EXPECT_EQ(var(fx[0], "n"), 128);
}

TEST_F(Chain, TriggerIsHandedFromEffectToEffect) {
  effectInstance* a = add({.block = "seen = trigger;"});
  effectInstance* b = add({.block = "seen = trigger; trigger = 0;"});
  effectInstance* c = add({.block = "seen = trigger + 100;"});
  // 4106 frames make a 4096-frame chunk and a 10-frame one. The pending trigger goes only with the
  // first chunk and is then cleared.
  host.triggerPending = 5;
  std::vector<int16_t> buffer = ramp16(4096 + 10, 2);
  process(buffer);
  // The second chunk of the same buffer gets no trigger.
  EXPECT_EQ(var(a, "seen"), 0);
  EXPECT_EQ(host.triggerPending, 0);
  std::vector<int16_t> small = ramp16(10, 2);
  host.triggerPending = 6;
  process(small);
  EXPECT_EQ(var(a, "seen"), 6);
  EXPECT_EQ(var(b, "seen"), 6);
  EXPECT_EQ(var(c, "seen"), 100);  // b consumed it
}

TEST_F(Chain, PendingInitAndSliderRunBeforeTheFirstBlockOnce) {
  effectInstance* fx = add({.init = "order = 1; inits += 1;",
                            .slider = "order = order * 10 + 2; sliders += 1;",
                            .block = "order = order * 10 + 3;"});
  // A new effect starts with work pending. The first buffer runs @init, then @slider, then @block,
  // giving order 123; the next runs @block alone, giving 1233.
  EXPECT_EQ(fx->pendingRuns, 3);
  std::vector<int16_t> buffer = ramp16(10, 2);
  process(buffer);
  EXPECT_EQ(var(fx, "order"), 123);
  process(buffer);
  EXPECT_EQ(var(fx, "order"), 1233);
  EXPECT_EQ(var(fx, "inits"), 1);
  EXPECT_EQ(var(fx, "sliders"), 1);
  EXPECT_EQ(fx->pendingRuns, 0);

  // A slider changed by another effect's code: only @slider runs.
  fx->pendingRuns = 1 << (2 + 3);
  process(buffer);
  EXPECT_EQ(var(fx, "inits"), 1);
  EXPECT_EQ(var(fx, "sliders"), 2);
  // @init alone: no slider refresh follows.
  fx->pendingRuns = 2;
  process(buffer);
  EXPECT_EQ(var(fx, "inits"), 2);
  EXPECT_EQ(var(fx, "sliders"), 2);
}

TEST_F(Chain, PendingStateFileIsReadBySerializeBeforeTheBlock) {
  char path[] = "/tmp/qv_state_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const float state[2] = {0.25f, -4.0f};
  // The state is two raw floats, 0.25 and -4.0, in host byte order, which the two file_var(0, ...)
  // calls read in turn.
  ASSERT_EQ(write(fd, state, sizeof state), static_cast<ssize_t>(sizeof state));
  close(fd);

  effectInstance* fx = add({.block = "atBlock = a;",
                            .serialize = "runs += 1; file_var(0, a); file_var(0, b);"});
  fx->pendingStatePath = path;
  std::vector<int16_t> buffer = ramp16(10, 2);
  process(buffer);
  EXPECT_EQ(var(fx, "runs"), 1);
  EXPECT_EQ(var(fx, "a"), 0.25);
  EXPECT_EQ(var(fx, "b"), -4.0);
  // The block already sees the restored value, so @serialize runs before @block within the same
  // buffer.
  EXPECT_EQ(var(fx, "atBlock"), 0.25);
  EXPECT_TRUE(fx->pendingStatePath.empty());
  EXPECT_EQ(fx->files[0].file, nullptr);  // slot 0 is closed again

  // An empty or missing state file is dropped without running @serialize.
  std::FILE* empty = std::fopen(path, "wb");
  std::fclose(empty);
  fx->pendingStatePath = path;
  process(buffer);
  EXPECT_EQ(var(fx, "runs"), 1);
  EXPECT_TRUE(fx->pendingStatePath.empty());
  unlink(path);
  fx->pendingStatePath = path;
  process(buffer);
  EXPECT_EQ(var(fx, "runs"), 1);
  EXPECT_TRUE(fx->pendingStatePath.empty());
}

TEST_F(Chain, MonoFramesFeedBothChannelsAndWriteTheLeft) {
  format(1, 16);
  // Mono: spl1 carries the same input as spl0, but only spl0 is written back, so the 0.75 is
  // discarded. 8000 halved is 4000, and left holds 8000/32767, the 16-bit scale.
  effectInstance* fx = add({.sample = "left = spl0; spl0 = spl1 * 0.5; spl1 = 0.75;"});
  std::vector<int16_t> buffer = {2000, -4000, 8000};
  process(buffer);
  EXPECT_EQ(buffer, std::vector<int16_t>({1000, -2000, 4000}));
  EXPECT_EQ(var(fx, "left"), 8000.0 / 32767);
}

TEST_F(Chain, EveryFormatThroughAGain) {
  struct Case { int nch, bps; };
  for (Case c : {Case{2, 16}, Case{1, 24}, Case{2, 24}, Case{2, 32}, Case{1, 33}, Case{2, 33}}) {
    SCOPED_TRACE(testing::Message() << c.nch << "ch " << c.bps << "bps");
    // Effects from the previous case are freed before the queue is rebuilt for the new format.
    for (effectInstance* fx : host.queue) { destroyEffect(fx); delete fx; }
    host.queue.clear();
    format(c.nch, c.bps);
    add({.sample = "spl0 = spl0 * 0.5; spl1 = spl1 * 0.5;"});
    const int frames = 5000, width = bytesPerSample(c.bps);
    std::vector<unsigned char> buffer(static_cast<size_t>(frames) * c.nch * width);
    std::vector<double> in(static_cast<size_t>(frames) * c.nch);
    for (size_t i = 0; i < in.size(); i++) {
      in[i] = std::sin(i * 0.01) * 0.9;
      sampleFromDouble(&buffer[i * width], c.bps, in[i]);
    }
    process(buffer);
    for (size_t i = 0; i < in.size(); i++) {
      const double got = sampleToDouble(&buffer[i * width], c.bps);
      // Half of the input, within one step of the format.
      const double step = c.bps == 16 ? 1.0 / 32767 : c.bps == 24 ? 1.0 / 8388607 : c.bps == 32 ? 1e-9 : 1e-7;
      ASSERT_NEAR(got, in[i] * 0.5, step) << i;
    }
  }
}

TEST_F(Chain, FloatAboveFullScalePassesUnchanged) {
  // Float samples far past full scale, such as 100, pass unchanged; nothing clamps them.
  format(2, 33);
  add({.sample = "spl0 = spl0 * 1; spl1 = spl1 + 0;"});
  std::vector<float> buffer = {1.5f, -2.25f, 100.0f, 0.3f};
  const std::vector<float> dry = buffer;
  process(buffer);
  EXPECT_EQ(buffer, dry);
}

TEST_F(Chain, UnknownFormatRunsBlockButNoSamples) {
  // 8 bits is not a handled format. @block runs with samplesblock 100, the 200 bytes over 2
  // channels, but @sample never runs and the bytes stay 0x55.
  format(2, 8);
  effectInstance* fx = add({.block = "blocks += 1; sb = samplesblock;", .sample = "n += 1; spl0 = 0;"});
  std::vector<unsigned char> buffer(200, 0x55);
  process(buffer);
  EXPECT_EQ(buffer, std::vector<unsigned char>(200, 0x55));
  EXPECT_EQ(var(fx, "blocks"), 1);
  EXPECT_EQ(var(fx, "sb"), 100);
  EXPECT_EQ(var(fx, "n"), 0);
}

TEST_F(Chain, EmptyQueueReleasesSharedMemoryAtEveryBuffer) {
  std::vector<int16_t> buffer = ramp16(10, 2);
  // memSlot gives slot 5 a page. Processing with an empty queue frees the pages, but one bypassed
  // effect is enough to keep them.
  ASSERT_NE(memSlot(&host.sharedMemory, 5), nullptr);
  EXPECT_NE(host.sharedMemory.pages, nullptr);
  process(buffer);
  EXPECT_EQ(host.sharedMemory.pages, nullptr);
  // All effects bypassed: the shared memory stays.
  effectInstance* fx = add({});
  fx->bypassed = 1;
  ASSERT_NE(memSlot(&host.sharedMemory, 5), nullptr);
  process(buffer);
  EXPECT_NE(host.sharedMemory.pages, nullptr);
}

TEST_F(Chain, CountersRunDownByTheBufferSize) {
  std::vector<int16_t> buffer = ramp16(100, 2);  // 400 bytes
  struct Case { int footBefore, footAfter; };
  // Positive: counted down; exactly zero becomes -1; negative results stay.
  for (Case c : {Case{1, -399}, Case{1000, 600}, Case{400, -1}, Case{0, 0}, Case{-5, -5}}) {
    host.scopeCountdown = 50;
    host.refreshCountdown = 1000;
    host.footDisplayCountdown = c.footBefore;
    process(buffer);
    EXPECT_EQ(host.scopeCountdown, -350);
    EXPECT_EQ(host.refreshCountdown, 600);
    EXPECT_EQ(host.footDisplayCountdown, c.footAfter) << c.footBefore;
  }
  // Unattended countdowns stay negative instead of wrapping round.
  host.scopeCountdown = INT32_MIN + 10;
  process(buffer);
  EXPECT_EQ(host.scopeCountdown, INT32_MIN);
  std::vector<int16_t> none;
  host.scopeCountdown = 3;
  process(none);
  EXPECT_EQ(host.scopeCountdown, 3);
}

TEST_F(Chain, RecordingReceivesTheProcessedChunks) {
  char path[] = "/tmp/qvChainRecordingXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::FILE* file = fdopen(fd, "w+b");
  const unsigned char placeholder[44] = {};
  std::fwrite(placeholder, 1, sizeof placeholder, file);
  // The 44 zero bytes are skipped again when reading back, and the recording starts after them.
  // The 9000 frames span three chunks.
  host.writeoutFile = new recordingWriter(file, 44, host.srate, host.nch, host.bps, 1 << 20);
  std::vector<int16_t> dry = ramp16(9000, 2);
  std::vector<int16_t> buffer = dry;
  process(buffer);  // empty queue: the dry audio is recorded
  add({.sample = "spl0 = 0; spl1 = spl1;"});
  std::vector<int16_t> second = dry;
  process(second);
  host.writeoutFile->finish();
  delete host.writeoutFile;
  host.writeoutFile = nullptr;
  std::vector<int16_t> got(dry.size() * 2);
  std::FILE* back = std::fopen(path, "rb");
  ASSERT_NE(back, nullptr);
  std::fseek(back, 44, SEEK_SET);
  ASSERT_EQ(std::fread(got.data(), 2, got.size(), back), got.size());
  std::fclose(back);
  unlink(path);
  for (size_t i = 0; i < dry.size(); i++) {
    ASSERT_EQ(got[i], dry[i]) << i;
    // The first recording is the dry input. In the second, the effect zeroed each left sample
    // (even index) and kept the right.
    ASSERT_EQ(got[dry.size() + i], i % 2 ? dry[i] : 0) << i;
  }
}

// Two warm-up buffers let @init, @slider, the memory pages and the work buffer do their
// allocating. The 200 buffers after them, with triggers from 0 to 7, must not call operator new at
// all.
TEST_F(Chain, SteadyStateProcessingDoesNotAllocate) {
#if QV_COUNT_ALLOCATIONS
  // Two effects so the work buffer carries doubles between them; memory,
  // loops and a trigger keep every kind of run-time work in play.
  add({.init = "n = 0;", .block = "t = trigger; buf[n % 1000] = samplesblock;",
       .sample = "n += 1; d = buf[n % 1000]; loop(2, spl0 = spl0 * 0.5 + d * 0.0);"});
  add({.sample = "spl1 = max(-1, min(1, spl1 * 1.5)); gmem[3] = spl0;"});
  format(2, 33);
  std::vector<float> buffer(2 * 5000, 0.25f);
  process(buffer);  // first chunks: @init, @slider, memory pages, work buffer
  host.triggerPending = 5;
  process(buffer);
  const long before = allocationCount.load();
  for (int i = 0; i < 200; i++) {
    host.triggerPending = i & 7;
    process(buffer);
  }
  EXPECT_EQ(allocationCount.load() - before, 0);
#else
  GTEST_SKIP() << "operator new belongs to the sanitizer runtime in this build";
#endif
}

}  // namespace
