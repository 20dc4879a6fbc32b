// The processor load figures that block processing keeps: each effect's
// share of the audio cycle, averaged over about a second, and the queue's
// total.
#include <gtest/gtest.h>

#include <vector>

#include "app/processBlock.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"

namespace {

class CpuLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    hostInit(&host);
    host.uiActive = 1;
    setAudioFormat(&host, 48000, 2, 33);
  }
  void TearDown() override { hostDestroy(&host); }

  effectInstance* add(const char* sample) {
    auto* fx = new effectInstance;
    createEffect(fx, &host);
    setEffectFormat(fx, host.srate, host.nch, host.bps);
    EXPECT_EQ(compileSection(fx, kSecSample, sample, 1), nullptr);
    host.queue.push_back(fx);
    return fx;
  }
  // Buffers of 4096 frames (85 ms each), processed back to back.
  void run(int buffers) {
    std::vector<float> buffer(4096 * 2, 0.1f);
    for (int i = 0; i < buffers; i++)
      processBlock(&host, buffer.data(), static_cast<int>(buffer.size() * sizeof(float)));
  }

  effectHost host;
};

TEST_F(CpuLoad, HeavyEffectShowsItsShareAndTheQueueTheSum) {
  effectInstance* heavy = add("loop(300, x = x * 0.999 + spl0);");
  effectInstance* light = add("spl0 = spl0;");
  run(30);  // 2.5 s of audio: the average has settled
  EXPECT_GE(heavy->cpuLoad, 0.01);
  EXPECT_GT(heavy->cpuLoad, 5 * light->cpuLoad);
  EXPECT_DOUBLE_EQ(host.cpuLoad, heavy->cpuLoad + light->cpuLoad);
  EXPECT_EQ(heavy->cpuTimeNs, 0) << "the time of a buffer goes into the average once";

  // Bypassed, it costs nothing: its figure fades within a few seconds.
  const double was = heavy->cpuLoad;
  heavy->bypassed = 1;
  run(60);
  EXPECT_LT(heavy->cpuLoad, was * 0.02);
}

}  // namespace
