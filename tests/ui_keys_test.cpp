// The keyboard pass: escape decoding with its delay, key translation, the
// 16-key limit of a pass and the quit lock, on an in-memory terminal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "tests/uiRecordHold.h"
#include "ui/escDecoder.h"
#include "ui/memoryScreen.h"
#include "ui/terminal.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace {

struct timedKey {
  int key;         // kNoKey: a read that found nothing
  std::int64_t ms;
  int want;        // what the decoder delivers for it
};

struct escCase {
  const char* what;
  std::vector<timedKey> reads;
};

TEST(EscDecoder, SequencesDelaysAndBrokenSequences) {
  const escCase cases[] = {
      {"plain keys pass at once", {{'a', 0, 'a'}, {keyUp, 1, keyUp}, {kNoKey, 2, kNoKey}}},
      {"ESC O P is F1", {{27, 0, kNoKey}, {'O', 5, kNoKey}, {'P', 10, functionKey(1)}}},
      {"ESC O [ is F12", {{27, 0, kNoKey}, {'O', 1, kNoKey}, {'[', 2, functionKey(12)}}},
      {"ESC O T is F5", {{27, 0, kNoKey}, {'O', 1, kNoKey}, {'T', 2, functionKey(5)}}},
      {"a lone ESC waits out 333 ms",
       {{27, 1000, kNoKey}, {kNoKey, 1200, kNoKey}, {kNoKey, 1333, kNoKey}, {kNoKey, 1334, keyEsc},
        {kNoKey, 2000, kNoKey}}},
      {"each key renews the delay", {{27, 0, kNoKey}, {'O', 300, kNoKey}, {kNoKey, 600, kNoKey}, {kNoKey, 634, keyEsc}}},
      {"ESC then x gives ESC and drops x", {{27, 0, kNoKey}, {'x', 1, keyEsc}, {'y', 2, 'y'}}},
      {"ESC O then a letter past [ gives ESC", {{27, 0, kNoKey}, {'O', 1, kNoKey}, {'a', 2, keyEsc}}},
      {"ESC ESC gives one ESC", {{27, 0, kNoKey}, {27, 1, keyEsc}, {kNoKey, 500, kNoKey}}},
      {"a timed-out ESC O gives ESC", {{27, 0, kNoKey}, {'O', 1, kNoKey}, {kNoKey, 400, keyEsc}}},
  };
  for (const escCase& c : cases) {
    escDecoder d;
    for (size_t i = 0; i < c.reads.size(); i++)
      EXPECT_EQ(decodeEscape(d, c.reads[i].key, c.reads[i].ms), c.reads[i].want) << c.what << ", read " << i;
  }
}

TEST(EscDecoder, TranslatesBackspaceAndTheSecondFunctionKeys) {
  EXPECT_EQ(translateKey(127), keyBackspace);
  EXPECT_EQ(translateKey(functionKey(7)), functionKey(11));
  EXPECT_EQ(translateKey(functionKey(8)), functionKey(12));
  EXPECT_EQ(translateKey(functionKey(9)), functionKey(9));
  EXPECT_EQ(translateKey(8), 8);
  EXPECT_EQ(translateKey(kNoKey), kNoKey);
}

std::int64_t fakeNow = 0;

class KeyboardPass : public ::testing::Test {
 protected:
  void SetUp() override {
    setUiClock([] { return fakeNow; });
    resetKeyDecoder();
    host.ui->screen = &screen;
    host.uiActive = 1;
  }
  void TearDown() override { setUiClock(nullptr); }
  memoryScreen screen{24, 80};
  effectHost host;
  uiRecordHold ui{&host};
};

TEST_F(KeyboardPass, SeventeenKeysTakeTwoPasses) {
  for (int i = 0; i < 17; i++) screen.pushKey('x');
  uiStep(&host, 1);
  EXPECT_EQ(screen.pendingKeys(), 1);
  uiStep(&host, 1);
  EXPECT_EQ(screen.pendingKeys(), 0);
  EXPECT_EQ(host.passLock, nullptr);
}

// Q in either case and Ctrl+C (a plain key in raw mode) quit from the main
// screen, and none of them while quitting is locked.
TEST_F(KeyboardPass, QuitUnlessLockedAndNoKeysAfterAQuit) {
  const struct {
    const char* what;
    int key;
  } quitKeys[] = {{"Q", 'Q'}, {"q", 'q'}, {"Ctrl+C", ctrlKey('C')}};
  for (const auto& q : quitKeys) {
    SCOPED_TRACE(q.what);
    host.quitRequests = 0;
    host.noQuit = 1;
    screen.pushKey(q.key);
    uiStep(&host, 1);
    EXPECT_EQ(host.quitRequests, 0);
    host.noQuit = 0;
    screen.pushKey(q.key);
    screen.pushKeys("xyz");
    uiStep(&host, 1);
    EXPECT_EQ(host.quitRequests, 1);
    // The pass stops reading once a quit is requested.
    EXPECT_EQ(screen.pendingKeys(), 3);
    while (screen.pendingKeys() > 0) screen.readKey();
  }
}

TEST_F(KeyboardPass, ALoneEscapeArrivesInALaterPass) {
  host.uiMode = modeScope;
  screen.pushKey(27);
  fakeNow = 10000;
  uiStep(&host, 1);
  EXPECT_EQ(host.uiMode, modeScope);  // held back
  fakeNow = 10333;
  uiStep(&host, 1);
  EXPECT_EQ(host.uiMode, modeScope);
  fakeNow = 10334;
  uiStep(&host, 1);
  EXPECT_EQ(host.uiMode, modeMain);  // ESC leaves the oscilloscope view
}

TEST_F(KeyboardPass, NothingWhileTheInterfaceIsDown) {
  host.uiActive = 0;
  screen.pushKeys("q");
  uiStep(&host, 1);
  EXPECT_EQ(screen.pendingKeys(), 1);
  EXPECT_EQ(host.quitRequests, 0);
}

}  // namespace
