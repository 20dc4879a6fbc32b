/*
 * Tests the effect host record. Each test gets a host set up by hostInit and freed by hostDestroy.
 * It covers the host's starting values, the root directory prefix on its paths, the interface
 * record, setAudioFormat's restart of every queued effect, and queue insert, remove, move and
 * bypass by index.
 */
#include <gtest/gtest.h>

#include <memory>

#include "effects/recordingWriter.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectQueue.h"
#include "ui/uiState.h"

namespace {

struct hostFixture : ::testing::Test {
  // The host is allocated with new, initialised in SetUp, and destroyed and deleted in TearDown.
  effectHost* host = new effectHost;
  void SetUp() override { hostInit(host); }
  void TearDown() override {
    hostDestroy(host);
    delete host;
  }
  // A bare effect as the queue sees it; the queue owns it once inserted.
  effectInstance* effect(const char* name) {
    // Only the name is set; once passed to queueInsert, the effect belongs to the queue and is
    // freed with it.
    auto* fx = new effectInstance;
    fx->name = name;
    return fx;
  }
  // Names are one character, so the queue's order reads as a string such as "abc".
  std::string order() {
    std::string s;
    for (effectInstance* fx : host->queue) s += fx->name;
    return s;
  }
};

// A fresh host holds bank index 9 at 44100 Hz, 2 channels and 16 bits, with paths relative to the
// working directory; queueAt gives nullptr for an empty queue and for a negative index.
TEST_F(hostFixture, StartsEmptyInBankJAtCdFormat) {
  EXPECT_EQ(queueLength(host), 0);
  EXPECT_EQ(host->currentBank, 9);
  EXPECT_EQ(host->srate, 44100);
  EXPECT_EQ(host->nch, 2);
  EXPECT_EQ(host->bps, 16);
  EXPECT_EQ(host->blockSize, 4096);
  EXPECT_EQ(host->ui, nullptr);
  EXPECT_EQ(host->footDisplayCountdown, 1);
  EXPECT_EQ(host->lastPresetBank, -1);
  EXPECT_EQ(host->lastPresetSlot, -1);
  EXPECT_STREQ(host->statusText, "");
  EXPECT_EQ(host->writeoutFile, nullptr);
  EXPECT_EQ(host->effectsDir, "effects");
  EXPECT_EQ(host->dataDir, "data");
  EXPECT_EQ(host->presetsDir, "presets");
  EXPECT_EQ(host->lastPresetPath, "last_preset");
  EXPECT_EQ(queueAt(host, 0), nullptr);
  EXPECT_EQ(queueAt(host, -1), nullptr);
}

TEST_F(hostFixture, InterfaceRecordStartsWithSavingStateAndNoFiguresShown) {
  uiStateOpen(host);
  ASSERT_NE(host->ui, nullptr);
  EXPECT_EQ(host->ui->saveStateWithPreset, 1);
  EXPECT_EQ(host->ui->shownOverruns, -1);
  EXPECT_EQ(host->ui->shownUnderruns, -1);
  EXPECT_EQ(host->ui->editor, nullptr);
  EXPECT_EQ(host->ui->screen, nullptr);
  uiStateClose(host);
  EXPECT_EQ(host->ui, nullptr);
}

// setRootDir adds a trailing slash and puts the result in front of each path; "" gives back the
// bare names.
TEST_F(hostFixture, RootDirectoryPrefixesEveryPath) {
  setRootDir(host, "/opt/q");
  EXPECT_EQ(host->rootDir, "/opt/q/");
  EXPECT_EQ(host->effectsDir, "/opt/q/effects");
  EXPECT_EQ(host->dataDir, "/opt/q/data");
  EXPECT_EQ(host->presetsDir, "/opt/q/presets");
  EXPECT_EQ(host->lastPresetPath, "/opt/q/last_preset");
  setRootDir(host, ".");
  EXPECT_EQ(host->effectsDir, "./effects");
  setRootDir(host, "");
  EXPECT_EQ(host->rootDir, "");
  EXPECT_EQ(host->lastPresetPath, "last_preset");
}

// Setting the format the host already has changes nothing. A new format writes the rate into each
// effect's srate cell where one exists, sets pendingRuns to 3 on every effect, copies nch and bps,
// and turns file sliders waiting for the next change back to unread, while sliders already read
// keep their state.
TEST_F(hostFixture, NewFormatMakesEveryEffectStartOver) {
  double rateCell = 0;
  effectInstance* a = effect("a");
  a->srate = &rateCell;
  a->sliders[0].isFileSlider = 1;
  a->sliders[0].listState = listReadAtNextChange;
  a->sliders[1].isFileSlider = 1;
  a->sliders[1].listState = listRead;
  effectInstance* b = effect("b");  // no srate variable
  queueInsert(host, 0, a);
  queueInsert(host, 1, b);

  setAudioFormat(host, 44100, 2, 16);  // what the host already has
  EXPECT_EQ(a->pendingRuns, 0);
  EXPECT_EQ(rateCell, 0);
  // Two channels of 2 bytes at 44100 Hz give 1764 bytes per 10 ms.
  EXPECT_EQ(host->bytesPer10ms, 2 * 2 * 44100 / 100);

  setAudioFormat(host, 48000, 2, 33);
  EXPECT_EQ(rateCell, 48000);
  for (effectInstance* fx : {a, b}) {
    EXPECT_EQ(fx->pendingRuns, 3);
    EXPECT_EQ(fx->nch, 2);
    EXPECT_EQ(fx->bps, 33);
  }
  EXPECT_EQ(a->sliders[0].listState, listUnread);
  EXPECT_EQ(a->sliders[1].listState, listRead);
  EXPECT_EQ(host->srate, 48000);
  EXPECT_EQ(host->bps, 33);
  // 33 bits round up to 4 bytes: 2 * 4 * 48000 / 100 = 3840.
  EXPECT_EQ(host->bytesPer10ms, 2 * 4 * 48000 / 100);
  setAudioFormat(host, 22050, 1, 24);
  // 1 * 3 * 22050 / 100 is 661.5, and integer division keeps 661.
  EXPECT_EQ(host->bytesPer10ms, 1 * 3 * 22050 / 100);
}

// Inserting at an index pushes later effects back. Removing or moving by an index outside the
// queue returns false and leaves the queue as it was.
TEST_F(hostFixture, QueueInsertRemoveMoveAndBypass) {
  queueInsert(host, 0, effect("a"));
  queueInsert(host, 1, effect("c"));
  queueInsert(host, 1, effect("b"));
  queueInsert(host, 0, effect("0"));
  queueInsert(host, 99, effect("z"));  // past the end: appended
  EXPECT_EQ(order(), "0abcz");
  EXPECT_TRUE(queueRemove(host, 0));
  EXPECT_TRUE(queueRemove(host, 3));
  EXPECT_FALSE(queueRemove(host, 3));
  EXPECT_FALSE(queueRemove(host, -1));
  EXPECT_EQ(order(), "abc");

  EXPECT_FALSE(queueMoveUp(host, 0));    // the first cannot go up
  EXPECT_FALSE(queueMoveDown(host, 2));  // the last cannot go down
  EXPECT_EQ(order(), "abc");
  EXPECT_TRUE(queueMoveDown(host, 0));
  EXPECT_EQ(order(), "bac");
  EXPECT_TRUE(queueMoveUp(host, 2));
  EXPECT_EQ(order(), "bca");

  // Bypass flips the flag each call: 1, then back to 0.
  EXPECT_TRUE(queueBypass(host, 1));
  EXPECT_EQ(queueAt(host, 1)->bypassed, 1);
  EXPECT_TRUE(queueBypass(host, 1));
  EXPECT_EQ(queueAt(host, 1)->bypassed, 0);
  EXPECT_FALSE(queueBypass(host, 3));

  for (int i = 0; i < 3; i++) EXPECT_TRUE(queueRemove(host, 0));
  EXPECT_EQ(queueLength(host), 0);
}

TEST_F(hostFixture, DestroyClosesTheRecordingAndFreesTheQueue) {
  queueInsert(host, 0, effect("a"));
  // The fixture destroys the host once more in TearDown, so hostInit below gives it a valid state
  // for that second hostDestroy.
  host->writeoutFile = new recordingWriter(std::tmpfile(), 44, 48000, 2, 16, 4096);
  hostDestroy(host);
  EXPECT_EQ(host->writeoutFile, nullptr);
  EXPECT_EQ(queueLength(host), 0);
  // The fixture destroys again; a destroyed host has nothing left to free.
  hostInit(host);
}

}  // namespace
