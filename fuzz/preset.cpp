// Fuzz target: arbitrary bytes as a preset file, loaded into a host whose
// effects directory holds a gain, a stateful effect with a file slider, and
// nothing else. Besides not crashing, it checks what must hold for any
// file: the message is one of the load messages, selections and knobs stay
// in range, the description fits, and saving what loaded, loading that and
// saving again gives the same file byte for byte.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/presetLoad.h"
#include "effects/presetSave.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch root made once per process.
std::string makeRoot() {
  char dir[] = "/tmp/qv_fuzz_preset.XXXXXX";
  check(mkdtemp(dir) != nullptr);
  const std::string root = dir;
  check(system(("mkdir -p " + root + "/effects/util " + root + "/presets/A " + root + "/data").c_str()) == 0);
  std::ofstream(root + "/effects/util/gain") << "desc:gain\nslider1:1<0,2>Gain\n@sample\nspl0 = spl0 * slider1;\n";
  std::ofstream(root + "/effects/stateful")
      << "desc:state\nslider1:0.5<0,1>Mix\nslider3:/samples:kick.wav:Sample\nslider5:0,Loose\n"
         "@init\ncount = 0;\n@block\ncount += 1;\n@serialize\nfile_var(0, count);\n";
  static std::string removeAtExit;
  removeAtExit = root;
  std::atexit([] { (void)!system(("rm -rf " + removeAtExit).c_str()); });
  return root;
}

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = makeRoot();
  const std::string bank = root + "/presets/A";
  {
    std::ofstream out(bank + "/01", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  effectHost host;
  hostInit(&host);
  setRootDir(&host, root);
  check(presetLoad(&host, 0, 1));
  check(startsWith(host.statusText, "Loaded preset A1 (") || startsWith(host.statusText, "Failed loading "));
  check(std::strlen(host.lastPresetDesc) <= 255);
  for (effectInstance* fx : host.queue) {
    check(fx->selectedSlider >= 0 && fx->selectedSlider < 8);
    for (const sliderDef& s : fx->sliders) check(s.knob >= 0 && s.knob <= 8);
  }

  const std::string description = host.lastPresetDesc;
  check(presetSave(&host, 0, 2, 0, description));
  const std::string first = readWhole(bank + "/02");
  check(presetLoad(&host, 0, 2));
  check(host.lastPresetDesc == description);
  check(presetSave(&host, 0, 3, 0, host.lastPresetDesc));
  check(readWhole(bank + "/03") == first);

  hostDestroy(&host);
  return 0;
}
