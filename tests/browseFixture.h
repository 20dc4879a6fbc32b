// A host in a fresh root directory with the interface up on an in-memory
// terminal, driven key by key through the keyboard pass: the fixture of
// the browser, preset screen and recording screen tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "ui/memoryScreen.h"
#include "ui/terminal.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"

namespace browseTest {

inline std::int64_t fakeNow = 0;

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Browser entries as they are laid out: one every 40 columns.
inline std::string cells(std::initializer_list<std::string> texts) {
  std::string row;
  for (const std::string& t : texts) {
    if (!row.empty()) row.resize((row.size() + 39) / 40 * 40, ' ');
    row += t;
  }
  return row;
}

class screenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hostInit(&host);
    uiStateOpen(&host);
    std::filesystem::create_directories(root / "effects");
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "presets");
    setRootDir(&host, root.string());
    setAudioFormat(&host, 48000, 2, 33);
    for (int i = 1; i <= 7; i++) host.ui->colorAttr[i] = attrPair(i);
    host.uiActive = 1;
    host.ui->screen = &screen;
    host.ui->sliderColumn = screen.cols() / 4;
    setUiClock([] { return fakeNow; });
    resetKeyDecoder();
  }
  void TearDown() override {
    setUiClock(nullptr);
    uiStateClose(&host);
    hostDestroy(&host);
    std::filesystem::remove_all(root);
  }

  // Types text (every byte one key) and runs passes until it is all read.
  void type(const std::string& text) {
    screen.pushKeys(text);
    pump();
  }
  void press(int key) {
    screen.pushKey(key);
    pump();
  }
  // A lone ESC is delivered once the escape delay has passed.
  void escape() {
    press(keyEsc);
    fakeNow += 400;
    uiStep(&host, 1);
  }
  void pump() {
    while (screen.pendingKeys() > 0) uiStep(&host, 1);
  }

  void writeFile(const std::filesystem::path& path, const std::string& text) { writeText(path, text); }
  std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void writeEffect(const std::string& name, const std::string& desc) {
    writeFile(root / "effects" / name, "desc:" + desc + "\nslider1:0<0,1>Level\n@sample\nspl0=spl0*slider1;\n");
  }
  effectInstance* addEffect(const std::string& name) {
    effectInstance* fx = loadEffect(&host, name, nullptr, false, nullptr);
    if (fx) queueInsert(&host, queueLength(&host), fx);
    return fx;
  }
  std::string queueNames() {
    std::string names;
    for (effectInstance* fx : host.queue) names += (names.empty() ? "" : " ") + fx->name + (fx->bypassed ? ":b" : "");
    return names;
  }
  int lastRow() const { return screen.lines() - 1; }
  int promptRow() const { return screen.lines() - 2; }
  int messageRow() const { return screen.lines() - 3; }

  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("qvscreen" + std::to_string(getpid()));
  memoryScreen screen{24, 80};
  effectHost host;
};

}  // namespace browseTest
