// loadEffect on real effect directories: finding files, creating new ones,
// filling the instance, the first-message rule and reloading in place.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/updateSliders.h"
#include "vm/vm.h"

namespace fs = std::filesystem;

namespace {

using strings = std::vector<std::string>;

class LoadEffect : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_loader_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    hostInit(&host);
    setRootDir(&host, root);
    fs::copy(std::string(QV_SOURCE_DIR) + "/tests/fixtures/effects/tree", host.effectsDir,
             fs::copy_options::recursive);
  }
  void TearDown() override {
    hostDestroy(&host);
    fs::remove_all(root);
  }

  void write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(host.effectsDir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Loads and hands the instance to the host, which frees it at the end.
  effectInstance* load(const std::string& name, bool create = false) {
    effectInstance* fx = loadEffect(&host, name, nullptr, create, nullptr);
    if (fx) host.queue.push_back(fx);
    return fx;
  }
  effectInstance* reload(effectInstance* fx) { return loadEffect(&host, fx->name, fx, false, nullptr); }
  double& var(effectInstance* fx, const char* name) { return *vmGetVariable(fx->vm, name); }
  std::string status() const { return host.statusText; }

  std::string root;
  effectHost host;
};

TEST_F(LoadEffect, FindsByPathOrBySearch) {
  struct findCase {
    const char* name;
    const char* storedAs;  // nullptr: not found
  } cases[] = {
      {"gain", "gain"},
      {"mod/chorus", "mod/chorus"},
      {"Chorus", "mod/chorus"},          // search ignores case and finds the subdirectory
      {"elsewhere/CHORUS", "mod/chorus"},
      {"mod/../gain", "gain"},           // ".." is never followed, only searched by its last element
      {"../effects/gain", "gain"},
      {"mod", nullptr},                  // a directory is not an effect
      {"nope", nullptr},
      {"gain/", nullptr},
  };
  for (const findCase& c : cases) {
    std::snprintf(host.statusText, sizeof host.statusText, "%s", "an older message");
    effectInstance* fx = load(c.name);
    if (!c.storedAs) {
      EXPECT_EQ(fx, nullptr) << c.name;
      EXPECT_EQ(status(), std::string("File not found loading effect '") + c.name + "'");
      continue;
    }
    ASSERT_NE(fx, nullptr) << c.name;
    EXPECT_EQ(fx->name, c.storedAs);
    EXPECT_EQ(status(), "") << c.name;
  }
  EXPECT_EQ(loadEffect(&host, "", nullptr, false, nullptr), nullptr);
}

TEST_F(LoadEffect, FileOutsideTheEffectsDirectoryIsNotReached) {
  std::ofstream(root + "/secret") << "desc:outside\n";
  EXPECT_EQ(load("../secret"), nullptr);
  EXPECT_EQ(status(), "File not found loading effect '../secret'");
  // Nor is anything created or overwritten there.
  EXPECT_EQ(load("../secret", true), nullptr);
  EXPECT_EQ(load("../made", true), nullptr);
  EXPECT_EQ(status(), "File not found loading effect '../made'");
  std::ifstream in(root + "/secret");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "desc:outside");
  EXPECT_FALSE(fs::exists(root + "/made"));
}

TEST_F(LoadEffect, OnlyRegularFilesAreRead) {
  // A FIFO would block the load (and the audio thread waiting on the lock).
  ASSERT_EQ(mkfifo((host.effectsDir + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(load("pipe"), nullptr);
  EXPECT_EQ(status(), "File not found loading effect 'pipe'");
  // Nor is it written over by a create request.
  effectInstance* fx = load("pipe", true);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->description, "");
  EXPECT_TRUE(fs::is_fifo(host.effectsDir + "/pipe"));
}

// A preset keeps one effect name a line, so a name with a control
// character is never loaded, created, or written into a preset.
TEST_F(LoadEffect, NamesWithControlCharactersAreRefused) {
  std::ofstream(host.effectsDir + "/two\nlines") << "desc:broken\n";
  std::ofstream(host.effectsDir + "/tab\tbed") << "desc:tabbed\n";
  for (const char* name : {"two\nlines", "tab\tbed", "new\rone", "esc\x1b[1m"}) {
    for (bool create : {false, true}) {
      EXPECT_EQ(load(name, create), nullptr) << name;
      EXPECT_EQ(status(), "Names cannot hold control characters (tabs, line feeds)") << name;
    }
  }
  EXPECT_FALSE(fs::exists(host.effectsDir + "/new\rone"));
}

TEST_F(LoadEffect, CreateFlagWritesTheTemplate) {
  effectInstance* fx = load("fresh", true);
  ASSERT_NE(fx, nullptr);
  std::ifstream in(host.effectsDir + "/fresh", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kNewEffectTemplate);
  EXPECT_EQ(fx->description, "new effect");
  EXPECT_EQ(fx->sliders[0].description, "some value");
  EXPECT_EQ(*fx->sliders[0].variable, 0);
  EXPECT_NE(fx->sampleCode, nullptr);
  EXPECT_EQ(status(), "");

  // An existing file of that name anywhere below is loaded instead.
  effectInstance* found = load("Chorus", true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "mod/chorus");
  EXPECT_FALSE(fs::exists(host.effectsDir + "/Chorus"));

  // A path that cannot be written gives an effect without code, silently.
  effectInstance* empty = load("no/such/dir/fx", true);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->description, "");
  EXPECT_EQ(empty->sampleCode, nullptr);
  EXPECT_EQ(empty->name, "no/such/dir/fx");
  EXPECT_EQ(status(), "");
}

TEST_F(LoadEffect, FillsSlidersAndDataFiles) {
  write("full",
        "desc:full\n"
        "slider1:0<0,1>Volume\n"
        "slider2:5<0,10,0.5>Gain\n"
        "slider3:0<0,2,1{off,on,auto}>Mode\n"
        "slider4:0.5,Mix\n"
        "slider5:/impulses:default.wav:Impulse\n"
        "filename:0,a.wav\n"
        "filename:1,b.txt\n"
        "@template slider5\n"
        "1 2 3\n");
  effectInstance* fx = load("full");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->description, "full");
  const auto& s = fx->sliders;
  EXPECT_EQ(*s[0].variable, 0);
  EXPECT_EQ(s[0].stepRange, 1);
  EXPECT_EQ(s[0].description, "Volume");
  EXPECT_EQ(*s[1].variable, 5);
  EXPECT_EQ(s[1].stepRange, 50);
  EXPECT_EQ(s[2].valueNames, (strings{"off", "on", "auto"}));
  EXPECT_EQ(*s[3].variable, 0.5);
  EXPECT_EQ(s[3].stepRange, 0);
  EXPECT_EQ(s[4].isFileSlider, 1);
  EXPECT_EQ(s[4].fileDir, "impulses/");
  EXPECT_EQ(s[4].fileList, (strings{"default.wav"}));
  EXPECT_EQ(s[4].currentFile, 0);
  EXPECT_EQ(s[4].templateText, "1 2 3\n");
  EXPECT_EQ(s[4].description, "Impulse");
  // A slider the file does not declare is undefined but still starts at 1.
  EXPECT_EQ(s[5].description, "");
  EXPECT_EQ(*s[5].variable, 1.0);
  EXPECT_EQ(fx->fileNames, (strings{"a.wav", "b.txt"}));
  EXPECT_EQ(*fx->srate, host.srate);
  EXPECT_EQ(fx->nch, host.nch);
  EXPECT_EQ(fx->bps, host.bps);
  EXPECT_EQ(fx->pendingRuns, 3);
}

TEST_F(LoadEffect, OnlyTheFirstMessageIsShown) {
  write("noisy", "filename:x\n@bogus\n@block\nx = (;\n");
  ASSERT_NE(load("noisy"), nullptr);
  EXPECT_EQ(status(), "warning: malformed filename: line");
  write("unknown", "@sample\nspl0=1;\n@bogus stuff\n");
  ASSERT_NE(load("unknown"), nullptr);
  EXPECT_EQ(status(), "Unknown directive '@bogus stuff\n'");
}

TEST_F(LoadEffect, CodeErrorsNameTheSectionAndTheFileLine) {
  struct errorCase {
    const char* section;
    const char* label;
    int flag;
  } cases[] = {
      {"init", "init", kSecInit},     {"slider", "slider", kSecSlider},
      {"block", "onblock", kSecBlock}, {"sample", "sample", kSecSample},
      {"serialize", "serialize", kSecSerialize},
  };
  for (const errorCase& c : cases) {
    // The broken statement is on line 5 of the file, line 2 of its section.
    write("broken", std::string("desc:broken\n\n@") + c.section + "\nx=1;\ny=2+*3;\nz=4;\n");
    effectInstance* fx = load("broken");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(status(), std::string("Effect has code error in ") + c.label + " 'Around line 5 'y=2+*3;''");
    for (int f = 0; f < 5; f++) EXPECT_EQ(fx->sectionError[f], f == c.flag ? 1 : 0) << c.section << f;
  }
  // Two broken sections: the first compiled one is reported.
  write("twice", "@sample\nspl0=*;\n@init\nq=*;\n");
  ASSERT_NE(load("twice"), nullptr);
  EXPECT_EQ(status(), "Effect has code error in init 'Around line 4 'q=*;''");
}

TEST_F(LoadEffect, LastLineWithoutLineFeedIsCompiled) {
  write("tail", "@init\nx=3;\n@sample\nspl0=x;");
  effectInstance* fx = load("tail");
  ASSERT_NE(fx, nullptr);
  EXPECT_NE(fx->sampleCode, nullptr);
  applySliderChange(fx, 0);
  vmExecute(fx->sampleCode);
  EXPECT_EQ(*fx->spl0, 3);
}

TEST_F(LoadEffect, ReloadKeepsStateAndRerunsOnlyChangedSections) {
  const std::string initText = "@init\nruns+=1;\nmem[10]=3;\n";
  write("live", "slider1:0.25<0,1>Level\n" + initText + "@slider\nlevel=slider1*2;\n");
  effectInstance* fx = load("live");
  ASSERT_NE(fx, nullptr);
  applySliderChange(fx, 1);
  EXPECT_EQ(var(fx, "runs"), 1);
  EXPECT_EQ(var(fx, "level"), 0.5);
  *fx->sliders[0].variable = 0.75;
  *memSlot(&vmMemoryOf(fx->vm)->mem, 10) = 9;

  // The same text: nothing runs again, values and memory stay.
  EXPECT_EQ(reload(fx), fx);
  EXPECT_EQ(fx->pendingRuns, 0);
  EXPECT_EQ(*fx->sliders[0].variable, 0.75);

  // Only @slider changed: the slider refresh alone is pending.
  write("live", "slider1:0.25<0,4>Level\n" + initText + "@slider\nlevel=slider1*3;\n");
  reload(fx);
  EXPECT_EQ(fx->pendingRuns, 1);
  EXPECT_EQ(fx->sliders[0].max, 4);
  applySliderChange(fx, 0);
  EXPECT_EQ(var(fx, "runs"), 1);
  EXPECT_EQ(var(fx, "level"), 2.25);
  EXPECT_EQ(*memSlot(&vmMemoryOf(fx->vm)->mem, 10), 9);

  // A changed @init starts over.
  write("live", "slider1:0.25<0,4>Level\n" + initText + "\n@slider\nlevel=slider1*3;\n");
  reload(fx);
  EXPECT_EQ(fx->pendingRuns, 3);
  applySliderChange(fx, 0);
  EXPECT_EQ(var(fx, "runs"), 2);
  EXPECT_EQ(*memSlot(&vmMemoryOf(fx->vm)->mem, 10), 3);
  EXPECT_EQ(*fx->sliders[0].variable, 0.75);
}

TEST_F(LoadEffect, ReloadKeepsFileListsThatWereRead) {
  write("files", "slider1:/a:one.wav:A\nslider2:/b:two.wav:B\n");
  effectInstance* fx = load("files");
  ASSERT_NE(fx, nullptr);
  fx->sliders[0].fileList = {"x.wav", "y.wav"};
  fx->sliders[0].currentFile = 1;
  fx->sliders[0].listState = listRead;
  fx->sliders[0].fileToggle = 1;
  fx->sliders[1].fileList = {"z.wav"};  // listState 0: never read
  write("files", "slider1:/a2:one.wav:A\nslider2:/b:three.wav:B\nslider3:0<0,1>C\n");
  reload(fx);
  EXPECT_EQ(fx->sliders[0].fileList, (strings{"x.wav", "y.wav"}));
  EXPECT_EQ(fx->sliders[0].currentFile, 1);
  EXPECT_EQ(fx->sliders[0].fileToggle, 1);
  EXPECT_EQ(fx->sliders[0].fileDir, "a2/");
  EXPECT_EQ(fx->sliders[1].fileList, (strings{"three.wav"}));
  EXPECT_EQ(fx->sliders[1].currentFile, 0);
  EXPECT_EQ(fx->sliders[2].description, "C");
  EXPECT_EQ(*fx->sliders[2].variable, 1.0);  // a reload never resets values

  // A slider that is no longer a file slider stops being one.
  write("files", "slider1:0<0,1>A\n");
  reload(fx);
  EXPECT_EQ(fx->sliders[0].isFileSlider, 0);
}

TEST_F(LoadEffect, EditorLinesReplaceTheFile) {
  editorLineList lines = {"desc:from the editor", "slider1:2<0,4>Drive", "@sample", "spl0=spl0*slider1;"};
  effectInstance* fx = loadEffect(&host, "gain", nullptr, false, &lines);
  ASSERT_NE(fx, nullptr);
  host.queue.push_back(fx);
  EXPECT_EQ(fx->description, "from the editor");
  EXPECT_EQ(fx->name, "gain");
  EXPECT_EQ(*fx->sliders[0].variable, 2);
  // With an editor not even an empty name is looked up.
  effectInstance* unnamed = loadEffect(&host, "", nullptr, false, &lines);
  ASSERT_NE(unnamed, nullptr);
  host.queue.push_back(unnamed);
  EXPECT_EQ(unnamed->description, "from the editor");
}

}  // namespace
