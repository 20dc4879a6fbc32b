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

// The bits of effectInstance::pendingRuns: what an effect owes before its
// next block, left by the interface, a load or a format change.
enum pendingRun : int {
  kPendingSliders = 1,  // every slider, then @slider
  kPendingInit = 2,     // @init
  kPendingRestart = kPendingSliders | kPendingInit,
};
// Above those, one bit per slider named for an update (then @slider).
constexpr int kPendingSliderShift = 2;
constexpr int pendingSliderBit(int k) { return 1 << (k + kPendingSliderShift); }  // k: 0 to 7

struct effectInstance {
  uint8_t sectionError[5] = {};  // @init, @slider, @block, @serialize, @sample
  int bypassed = 0;
  int selectedSlider = 0;
  std::string description;
  std::string name;              // path relative to effectsDir
  std::array<sliderDef, 8> sliders;
  int changedSliders = 0;
  int pendingRuns = 0;           // pendingRun bits, and pendingSliderBit(k) per slider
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
  // Processor time: what this effect's code took in the current buffer, and
  // its share of the audio cycle averaged over about a second (1 is the
  // whole cycle). Written by block processing, read by the screen.
  int64_t cpuTimeNs = 0;
  double cpuLoad = 0;
};

// A section compiled apart from its instance, waiting to be installed: the
// loader compiles off the host lock and installs under it.
struct sectionBuild {
  compiledCode* code = nullptr;
  std::string text;    // the source, so a reload can tell whether it changed
  std::string error;   // empty when it compiled or had no statements
  bool hasVm = true;   // false: the instance has no context to compile in
  sectionBuild() = default;
  sectionBuild(sectionBuild&& other) noexcept;
  sectionBuild& operator=(sectionBuild&& other) noexcept;
  ~sectionBuild();     // frees code that was never installed
};

void createEffect(effectInstance* fx, effectHost* host);
void destroyEffect(effectInstance* fx);
// destroyEffect, then frees the storage of an instance made with new;
// accepts nullptr.
void deleteEffect(effectInstance* fx);
void setEffectFormat(effectInstance* fx, int srate, int nch, int bps);
// Each returns nullptr on success or the error text.
const char* compileSection(effectInstance* fx, sectionIndex which, const std::string& text, int firstLine);

// The two halves of compileSection. buildSection compiles in vm and touches
// nothing else of it but its variables (new names are added; no cell that
// running code uses moves) and its compiler state, so it may run while the
// audio thread runs the effect. installSection puts the code in place with
// the error flag, the source and the pending runs a changed @init or
// @slider asks for; build then holds the replaced code and source, to be
// freed by its owner.
sectionBuild buildSection(vmContext* vm, const std::string& text, int firstLine);
void installSection(effectInstance* fx, sectionIndex which, sectionBuild& build);
