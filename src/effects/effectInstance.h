// One loaded effect: sliders, compiled sections, its VM context with
// variables and memory, open data files, and what must run before the next
// chunk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/fileSlot.h"
#include "effects/sliderDef.h"

struct effectHost;
struct vmContext;
struct compiledCode;

enum sectionIndex { kSecInit = 0, kSecSlider = 1, kSecBlock = 2, kSecSerialize = 3, kSecSample = 4 };

struct effectInstance {
  uint8_t sectionError[5] = {};  // @init, @slider, @block, @serialize, @sample
  int bypassed = 0;
  int selectedSlider = 0;
  std::string description;
  std::string name;              // path relative to effectsDir
  std::array<sliderDef, 8> sliders;
  int changedSliders = 0;
  int pendingRuns = 0;           // bit 0 sliders+@slider, bit 1 @init, bits 2..9 slider k
  effectHost* host = nullptr;
  std::vector<std::string> fileNames;
  std::array<fileSlot, 13> files;
  vmContext* vm = nullptr;
  double* samplesblock = nullptr;
  double* srate = nullptr;
  double* spl0 = nullptr;
  double* spl1 = nullptr;
  double* trigger = nullptr;
  int nch = 0, bps = 0;
  std::string initSource, sliderSource;
  compiledCode* sampleCode = nullptr;
  compiledCode* initCode = nullptr;
  compiledCode* sliderCode = nullptr;
  compiledCode* blockCode = nullptr;
  compiledCode* serializeCode = nullptr;
  std::string pendingStatePath;  // empty: none
};

void createEffect(effectInstance* fx, effectHost* host);
void destroyEffect(effectInstance* fx);
void setEffectFormat(effectInstance* fx, int srate, int nch, int bps);
// Each returns nullptr on success or the error text.
const char* compileSection(effectInstance* fx, sectionIndex which, const std::string& text, int firstLine);
