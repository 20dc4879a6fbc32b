/*
 * Checks the title line and the status line built from an effectHost. setTitleLine joins the
 * product name, the description, the host's rate, channels and bits, and the buffer text with " :
 * ", leaving out empty parts, and the test reads the result from host.ui->titleText.
 * statusLineText counts the active effects in host.queue and names the preset bank by letter,
 * adding the bypass-all prefix and the last preset when set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "tests/uiRecordHold.h"
#include "ui/mainScreen.h"
#include "ui/uiState.h"

namespace {

TEST(TitleLine, FormatDescriptionAndBuffer) {
  struct titleCase {
    // A bps of 33 is shown as "(f)32bps", while 16, 24 and 32 show as plain numbers.
    int srate, nch, bps;
    const char* description;
    const char* buffer;
    const char* expect;
  } cases[] = {
      {48000, 2, 33, "portaudio file", "2048x1 (5ms)",
       "Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps : 2048x1 (5ms)"},
      {44100, 2, 16, "", "", "Quarvelle v0.991 : 44100Hz 2ch 16bps"},
      {96000, 1, 24, "portaudio null (full duplex) : high", "",
       "Quarvelle v0.991 : portaudio null (full duplex) : high : 96000Hz 1ch 24bps"},
      {22050, 2, 32, "", "512x1 (3ms)", "Quarvelle v0.991 : 22050Hz 2ch 32bps : 512x1 (3ms)"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh host and uiRecordHold, so no field carries over between cases.
    effectHost host;
    uiRecordHold ui{&host};
    host.srate = c.srate;
    host.nch = c.nch;
    host.bps = c.bps;
    setTitleLine(&host, c.description, c.buffer);
    EXPECT_STREQ(host.ui->titleText, c.expect);
  }
}

TEST(TitleLine, LongTextsAreCutAt511Characters) {
  effectHost host;
  uiRecordHold ui{&host};
  setTitleLine(&host, std::string(600, 'd'), "buf");
  EXPECT_EQ(std::strlen(host.ui->titleText), 511u);
  // The full text would be 19 + 400 + 20 + 3 + 100 = 542 characters, so the last 31 b's are cut
  // while the rate part and the first b's stay.
  setTitleLine(&host, std::string(400, 'd'), std::string(100, 'b'));
  EXPECT_EQ(std::strlen(host.ui->titleText), 511u);
  EXPECT_NE(std::string(host.ui->titleText).find(" : 44100Hz 2ch 16bps : bbb"), std::string::npos);
}

TEST(StatusLine, CountsBankAndLastPreset) {
  effectHost host;
  uiRecordHold ui{&host};
  EXPECT_EQ(statusLineText(&host), "0 effects active, preset bank J");
  effectInstance a, b, c;
  host.queue = {&a};
  host.currentBank = 0;
  EXPECT_EQ(statusLineText(&host), "1 effect active, preset bank A");
  // With b bypassed, the count reads "2/3", while "1 effect" with all effects active has no slash
  // and a singular noun.
  b.bypassed = 1;
  host.queue = {&a, &b, &c};
  EXPECT_EQ(statusLineText(&host), "2/3 effects active, preset bank A");
  host.bypassAll = 1;
  // Bank 1 and slot 3 read as "B3", just as currentBank 25 reads as "Z" below.
  host.lastPresetBank = 1;
  host.lastPresetSlot = 3;
  EXPECT_EQ(statusLineText(&host), "BYPASS ALL (Shift+B to toggle) - 2/3 effects active, preset bank A, last preset B3");
  std::strcpy(host.lastPresetDesc, "clean");
  host.bypassAll = 0;
  host.currentBank = 25;
  EXPECT_EQ(statusLineText(&host), "2/3 effects active, preset bank Z, last preset B3 'clean'");
  host.queue.clear();  // the effects are the test's own
}

}  // namespace
