// A host with an in-memory terminal and one loaded effect, for the tests of
// the editor screen and its modes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "editor/editorScreen.h"
#include "editor/effectEditor.h"
#include "editor/helpView.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/uiMode.h"
#include "ui/memoryScreen.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"
#include "ui/uiStep.h"
#include "vm/vm.h"

// Each test gets a fresh temporary root holding the host's effect and data directories, a 24 by 80
// in-memory screen wired into the host's UI, and the gain effect loaded and queued at index 0.
class EditorScreenTest : public ::testing::Test {
 protected:
  // The @init line counts its runs in inits, so a test can tell whether a recompile ran @init
  // again; @slider copies the slider value into g.
  static constexpr const char* kGain =
      "desc:Test gain\n"
      "slider1:0.5<0,1>Gain\n"
      "@init\n"
      "inits += 1;\n"
      "@slider\n"
      "g = slider1;\n"
      "@sample\n"
      "spl0 *= g;\n"
      "spl1 *= g;\n";

  void SetUp() override {
    // Shared editor state outlives any one editor, so it is cleared both before and after each
    // test.
    resetEditorShared();
    resetHelpPositions();
    // mkdtemp rewrites the X's in place, which is why the pattern is a writable array rather than
    // a string literal.
    char pattern[] = "/tmp/qv_edscreen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    hostInit(&host);
    uiStateOpen(&host);
    setRootDir(&host, root);
    std::filesystem::create_directories(host.effectsDir);
    std::filesystem::create_directories(host.dataDir);
    for (int i = 1; i <= 7; i++) host.ui->colorAttr[i] = attrPair(i);
    // The screen is a fixture member, so TearDown unhooks it before the UI state is closed.
    host.ui->screen = &screen;
    writeFile(host.effectsDir + "/gain", kGain);
    // A failed assert here stops the test before its body runs.
    fx = loadEffect(&host, "gain", nullptr, false, nullptr);
    ASSERT_NE(fx, nullptr);
    host.queue.push_back(fx);
  }
  void TearDown() override {
    host.ui->screen = nullptr;
    uiStateClose(&host);
    hostDestroy(&host);
    std::filesystem::remove_all(root);
    resetEditorShared();
    resetHelpPositions();
  }

  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Goes through handleModeKey, so the key is handled by whichever mode the host is in at that
  // moment.
  void key(int k) { handleModeKey(&host, k); }
  void type(const std::string& text) {
    // Widening through unsigned char keeps bytes above 127 from turning into negative key codes.
    for (char c : text) key(static_cast<unsigned char>(c));
  }
  double var(const char* name) { return *vmGetVariable(fx->vm, name); }
  std::string row(int r) { return screen.textAt(r); }
  int bottom() { return screen.lines() - 1; }
  // Messages sit one row above the bottom row, which holds the status.
  std::string message() { return screen.textAt(screen.lines() - 2); }
  effectEditor* ed() { return host.ui->editor; }

  std::string root;
  effectHost host;
  memoryScreen screen{24, 80};
  effectInstance* fx = nullptr;
};
