// A host with the interface up on an in-memory terminal, a root directory
// of its own with a few effects, and a clock the test controls: the ui_*
// tests drive every screen through uiStep on it, as the curses front end
// does on a real terminal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/uiMode.h"
#include "ui/mainScreen.h"
#include "ui/memoryScreen.h"
#include "ui/terminal.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace uiTest {

inline std::int64_t fakeNow = 1000000;

// Effects every ui test may load by name.
inline const char* const kEffects[][2] = {
    {"utility/gain", "desc:Simple gain\nslider1:0<-24,24,0.5>Gain (dB)\n@slider\ng=10^(slider1/20);\n"},
    {"delay/echo",
     "desc:Echo\nslider1:300<1,2000,1>Time (ms)\nslider2:40<0,95,1>Feedback (%)\nslider3:30<0,100,1>Mix (%)\n"},
    {"modulation/tremolo", "desc:Tremolo\nslider1:5<0.1,20,0.1>Rate (Hz)\nslider2:50<0,100,1>Depth (%)\n"},
    {"mode", "desc:Mode switch\nslider1:0<0,2,1{off,on,auto}>Mode\nslider3:0.5<0,1>Mix\n"},
    {"plain", "desc:No sliders at all\n"},
    {"broken", "desc:Broken\nslider1:1<0,1>Level\n@init\nx=(;\n@sample\ny=);\n"},
    {"loops", "desc:Looper\nslider1:/loops:kick.wav:Loop\n"},
    {"wide", "desc:Eight sliders\nslider1:1<0,8>One\nslider2:2<0,8>Two\nslider3:3<0,8>Three\nslider4:4<0,8>Four\n"
             "slider5:5<0,8>Five\nslider6:6<0,8>Six\nslider7:7<0,8>Seven\nslider8:8<0,8>Eight\n"},
    {"unbounded", "desc:Unbounded\nslider1:0.5,Amount\n"},
    {"counter", "desc:Counts blocks\nslider1:0<0,1000000>Blocks\n@block\nslider1+=1;\nsliderchange(slider1);\n"},
};

class uiHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-ui-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    hostInit(&host);
    uiStateOpen(&host);
    setRootDir(&host, root);
    for (const auto& e : kEffects) {
      const std::filesystem::path file = std::filesystem::path(host.effectsDir) / e[0];
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << e[1];
    }
    std::filesystem::create_directories(host.dataDir + "/loops");
    for (const char* f : {"kick.wav", "snare.wav", "hat.wav"}) std::ofstream(host.dataDir + "/loops/" + f) << "x";
    setUiClock([] { return fakeNow; });
    resetKeyDecoder();
    for (int i = 1; i <= 7; i++) host.ui->colorAttr[i] = attrPair(i);
    host.ui->screen = &screen;
    host.uiActive = 1;
    host.currentBank = 0;
    host.ui->sliderColumn = screen.cols() / 4;
    std::snprintf(host.ui->titleText, sizeof host.ui->titleText, "%s",
                  "Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps : 2048x1 (5ms)");
  }
  void TearDown() override {
    setUiClock(nullptr);
    host.ui->screen = nullptr;
    uiStateClose(&host);
    hostDestroy(&host);
    std::filesystem::remove_all(root);
  }

  effectInstance* add(const char* name) {
    effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
    EXPECT_NE(fx, nullptr) << name;
    if (fx) queueInsert(&host, queueLength(&host), fx);
    host.statusText[0] = 0;
    return fx;
  }
  effectInstance* fx(int i) { return queueAt(&host, i); }
  double value(int i, int k) { return *fx(i)->sliders[k].variable; }
  void draw() { drawMainScreen(&host, nullptr, screenRedraw::whole); }
  // Types keys and runs passes until they are all handled.
  void keys(std::initializer_list<int> list) {
    for (int k : list) screen.pushKey(k);
    pass();
  }
  void type(const std::string& text) {
    screen.pushKeys(text);
    pass();
  }
  void pass() {
    for (int i = 0; i < 10 && screen.pendingKeys() > 0; i++) uiStep(&host, 1);
  }
  // ESC on its own arrives once a third of a second has passed without a
  // further key.
  void escape() {
    screen.pushKey(keyEsc);
    uiStep(&host, 1);
    fakeNow += 400;
    uiStep(&host, 1);
  }

  std::string root;
  effectHost host;
  memoryScreen screen{24, 80};
};

}  // namespace uiTest
