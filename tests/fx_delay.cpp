// Delays measured on an impulse's echoes: where they land (to the sample),
// on which side, and how much quieter each is. The ping-pong delay's tap
// tempo runs in the real core with trigger presses between blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/effectInstance.h"
#include "tests/fx_support.h"

namespace {

using fx::audio;

// The frame of the largest magnitude in [from, to).
size_t loudest(const std::vector<float>& x, size_t from, size_t to) {
  size_t best = from;
  for (size_t i = from; i < to && i < x.size(); i++)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

TEST(FxDelay, EchoRepeatsAtTheSetTimeQuieterByTheFeedback) {
  for (int rate : {44100, 48000}) {
    for (double ms : {125.0, 300.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << ms << " ms");
      const size_t start = 1000;
      const audio in = fx::impulse(rate, 1.5, start, 0.8);
      fx::rendered r = fx::render(in, fx::fxArgs("echo", {ms, 50, 0, 100}));
      ASSERT_TRUE(r.ok) << r.messages;
      const double step = ms * rate / 1000;
      // Each echo follows the one before (the impulse for the first) by the
      // set time, to the nearest sample; the first is the impulse itself,
      // each later one the feedback times the one before.
      double prev = 0.8;
      size_t last = start;
      for (int k = 1; k <= 3; k++) {
        const size_t at = loudest(r.out.l, last + static_cast<size_t>(step / 2), last + static_cast<size_t>(1.5 * step));
        EXPECT_LE(std::fabs(static_cast<double>(at - last) - step), 0.5) << "echo " << k;
        EXPECT_NEAR(r.out.l[at] / prev, k == 1 ? 1.0 : 0.5, 0.005) << "echo " << k;
        EXPECT_EQ(r.out.r[at], r.out.l[at]);
        prev = r.out.l[at];
        last = at;
      }
    }
  }
}

TEST(FxDelay, PingPongEchoesAlternateSidesAtTheSetTime) {
  for (int rate : {44100, 48000, 96000}) {
    for (double ms : {250.0, 333.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << ms << " ms");
      const size_t start = 500;
      const audio in = fx::impulse(rate, 1.5, start, 1.0);
      fx::rendered r = fx::render(in, fx::fxArgs("pingpong", {ms, 60, 0, 100}));
      ASSERT_TRUE(r.ok) << r.messages;
      const double step = ms * rate / 1000;
      // Left, right, left, right: each the set time (to the nearest
      // sample) after the one before, the feedback times as loud.
      double prev = 0;
      size_t last = start;
      for (int k = 1; k <= 4; k++) {
        const std::vector<float>& side = k % 2 ? r.out.l : r.out.r;
        const std::vector<float>& other = k % 2 ? r.out.r : r.out.l;
        const size_t from = last + static_cast<size_t>(step / 2), to = last + static_cast<size_t>(1.5 * step);
        const size_t at = loudest(side, from, to);
        EXPECT_LE(std::fabs(static_cast<double>(at - last) - step), 0.5) << "echo " << k;
        EXPECT_EQ(fx::peak(other, from, to), 0) << "echo " << k << " leaks to the other side";
        if (k > 1) {
          EXPECT_NEAR(side[at] / prev, 0.6, 0.006) << "echo " << k;
        }
        prev = side[at];
        last = at;
      }
    }
  }
}

TEST(FxDelay, PingPongTapTempoSetsTheTimeBetweenTwoPresses) {
  const int rate = 48000, block = 256;
  fx::liveChain chain(rate);
  ASSERT_NE(chain.add("pingpong"), nullptr);
  chain.setSlider(1, 2, 0);    // feedback
  chain.setSlider(1, 4, 100);  // wet only
  const int tapBit = 1 << static_cast<int>(chain.slider(1, 5));
  // Two presses 88 blocks (469 ms) apart.
  const int gap = 88 * block;
  chain.process(fx::silence(rate, static_cast<double>(gap) / rate), tapBit, block);
  chain.process(fx::silence(rate, 0.01), tapBit, block);
  EXPECT_NEAR(chain.slider(1, 1), gap * 1000.0 / rate, 1.0);
  // The echo of an impulse now lands at the tapped time (the slider keeps
  // whole milliseconds).
  const audio out = chain.process(fx::impulse(rate, 1.0, 0, 1.0), 0, block);
  EXPECT_NEAR(static_cast<double>(loudest(out.l, 1, out.frames())), gap, rate / 1000.0 + 1);
  // One press after a long pause starts a new measurement, nothing else.
  const double before = chain.slider(1, 1);
  chain.process(fx::silence(rate, 2.5), 0, block);
  chain.process(fx::silence(rate, 0.01), tapBit, block);
  EXPECT_EQ(chain.slider(1, 1), before);
}

}  // namespace
