// applySliderChange: what a slider move does at once, and what it leaves
// for the next chunk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/processEffect.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/updateSliders.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary root holding one effect, "counts". That effect is loaded and
// pushed onto the host's queue.
class ApplySliderChange : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_apply_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    hostInit(&host);
    setRootDir(&host, root);
    fs::create_directories(host.effectsDir);
    // Every section adds one to its own counter, so the tests read how often @init, @slider and
    // @block ran. @slider also copies slider1 into seen, which shows the value the section saw.
    std::ofstream(host.effectsDir + "/counts") << "slider1:0<0,1>A\n"
                                                  "@init\ninits+=1;\n"
                                                  "@slider\nsliders+=1;\nseen=slider1;\n"
                                                  "@block\nblocks+=1;\n";
    fx = loadEffect(&host, "counts", nullptr, false, nullptr);
    ASSERT_NE(fx, nullptr);
    host.queue.push_back(fx);
  }
  void TearDown() override {
    hostDestroy(&host);
    fs::remove_all(root);
  }
  double var(const char* name) { return *vmGetVariable(fx->vm, name); }
  // Sends a zeroed buffer through processEffect as both first and last in the chain. Only the
  // counters are read afterwards, never the audio.
  void runChunk() {
    std::vector<unsigned char> chunk(4 * 2 * 2);
    std::vector<double> work(4 * 2);
    double trigger = 0;
    processEffect(fx, chunk.data(), static_cast<int>(chunk.size()), work, kChainFirst | kChainLast, trigger);
  }

  std::string root;
  effectHost host;
  effectInstance* fx = nullptr;
};

TEST_F(ApplySliderChange, BeforeTheFirstChunkRunsInitThenSliderAtOnce) {
  *fx->sliders[0].variable = 0.75;
  // No chunk has run yet, so this one call runs @init and then @slider, leaving nothing pending
  // for the first chunk.
  applySliderChange(fx, 1);
  EXPECT_EQ(var("inits"), 1);
  EXPECT_EQ(var("sliders"), 1);
  EXPECT_EQ(var("seen"), 0.75);
  EXPECT_EQ(fx->pendingRuns, 0);
  // The first chunk then runs neither.
  runChunk();
  EXPECT_EQ(var("blocks"), 1);
  EXPECT_EQ(var("inits"), 1);
  EXPECT_EQ(var("sliders"), 1);
}

TEST_F(ApplySliderChange, LaterChangesRunOnlySliderOncePerCall) {
  runChunk();
  EXPECT_EQ(var("inits"), 1);
  EXPECT_EQ(var("sliders"), 1);
  // Each call runs @slider exactly once, whatever mask it gets, including 0 and 0xff. After the
  // chunk's one run, the count goes from 1 to 4.
  applySliderChange(fx, 1);
  applySliderChange(fx, 0);     // no slider named: @slider still runs
  applySliderChange(fx, 0xff);
  EXPECT_EQ(var("inits"), 1);
  EXPECT_EQ(var("sliders"), 4);
  // Pending work another effect's code asked for is done here instead.
  fx->pendingRuns = 1 << 2;
  // The call runs @slider once (4 becomes 5) and clears the pending bit. The following chunk then
  // adds no further run.
  applySliderChange(fx, 1);
  EXPECT_EQ(fx->pendingRuns, 0);
  runChunk();
  EXPECT_EQ(var("sliders"), 5);
}

}  // namespace
