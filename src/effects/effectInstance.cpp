// Creation, destruction, format and section compilation of one effect.
#include "effects/effectInstance.h"

#include <utility>

#include "effects/effectHost.h"
#include "vm/vm.h"

namespace {

// The names through which the program and the effect code talk, in the order
// they are registered in a new context.
const char* const kSliderNames[8] = {"slider1", "slider2", "slider3", "slider4",
                                     "slider5", "slider6", "slider7", "slider8"};

// Maps a section index to the instance's code pointer. Any value outside the enum gives nullptr,
// which callers use to reject the index.
compiledCode** sectionSlot(effectInstance* fx, sectionIndex which) {
  switch (which) {
    case kSecInit: return &fx->initCode;
    case kSecSlider: return &fx->sliderCode;
    case kSecBlock: return &fx->blockCode;
    case kSecSerialize: return &fx->serializeCode;
    case kSecSample: return &fx->sampleCode;
  }
  return nullptr;
}

}  // namespace

void createEffect(effectInstance* fx, effectHost* host) {
  for (sliderDef& s : fx->sliders) s = sliderDef{};
  fx->fileNames.clear();
  for (fileSlot& f : fx->files) f = fileSlot{};

  fx->host = host;
  // Both bits are set, so every slider and @slider run too before the first block.
  fx->pendingRuns = kPendingRestart;  // @init, then every slider and @slider, before the first block
  fx->changedSliders = 0;
  fx->bypassed = 0;
  fx->selectedSlider = 0;
  fx->description.clear();
  fx->name.clear();
  fx->initSource.clear();
  fx->sliderSource.clear();
  fx->spl0 = fx->spl1 = fx->srate = fx->samplesblock = fx->trigger = nullptr;
  fx->nch = fx->bps = 0;

  // If vmCreate fails, every variable pointer stays nullptr, and later code checks fx->vm or the
  // pointer before using it.
  fx->vm = vmCreate();
  if (fx->vm) {
    fx->spl0 = vmGetVariable(fx->vm, "spl0");
    fx->spl1 = vmGetVariable(fx->vm, "spl1");
    fx->srate = vmGetVariable(fx->vm, "srate");
    fx->samplesblock = vmGetVariable(fx->vm, "samplesblock");
    for (int i = 0; i < 8; i++) fx->sliders[i].variable = vmGetVariable(fx->vm, kSliderNames[i]);
    fx->trigger = vmGetVariable(fx->vm, "trigger");
    // An instance without a host gets no shared memory.
    vmSetOwner(fx->vm, fx, host ? &host->sharedMemory : nullptr);
  }
  // Sliders start at 1.0 until the loader writes the parsed defaults.
  for (sliderDef& s : fx->sliders)
    if (s.variable) *s.variable = 1.0;

  for (uint8_t& e : fx->sectionError) e = 0;
  fx->sampleCode = fx->initCode = fx->sliderCode = fx->blockCode = fx->serializeCode = nullptr;
  fx->pendingStatePath.clear();
}

void destroyEffect(effectInstance* fx) {
  for (sectionIndex s : {kSecSample, kSecInit, kSecSlider, kSecBlock, kSecSerialize}) {
    // Each of the five slots is freed and set to nullptr, so no pointer to freed code remains in
    // the instance.
    compiledCode** code = sectionSlot(fx, s);
    vmFreeCode(*code);
    *code = nullptr;
  }
  if (fx->vm) {
    // The context's memory is freed before the context itself is destroyed.
    vmFreeMemory(fx->vm);
    vmDestroy(fx->vm);
    fx->vm = nullptr;
  }
  fx->spl0 = fx->spl1 = fx->srate = fx->samplesblock = fx->trigger = nullptr;
  fx->pendingStatePath.clear();
  fx->fileNames.clear();
  fx->initSource.clear();
  fx->sliderSource.clear();
  // Data files are closed before the sliders are reset, and the sliders' variable pointers go with
  // the reset.
  for (fileSlot& f : fx->files) fileSlotClose(&f);
  for (sliderDef& s : fx->sliders) s = sliderDef{};
}

void deleteEffect(effectInstance* fx) {
  if (!fx) return;
  destroyEffect(fx);
  delete fx;
}

void setEffectFormat(effectInstance* fx, int srate, int nch, int bps) {
  // srate is only written while a context exists; nch and bps are kept on the instance regardless.
  if (fx->vm && fx->srate) *fx->srate = srate;
  fx->nch = nch;
  fx->bps = bps;
}

// The code pointer moves and the source is left holding nullptr, so only one destructor frees it.
sectionBuild::sectionBuild(sectionBuild&& other) noexcept
    : code(std::exchange(other.code, nullptr)), text(std::move(other.text)), error(std::move(other.error)),
      hasVm(other.hasVm) {}

sectionBuild& sectionBuild::operator=(sectionBuild&& other) noexcept {
  // Without this check, self-assignment would free the code and then take back the pointer it had
  // just freed.
  if (this != &other) {
    vmFreeCode(code);
    code = std::exchange(other.code, nullptr);
    text = std::move(other.text);
    error = std::move(other.error);
    hasVm = other.hasVm;
  }
  return *this;
}

sectionBuild::~sectionBuild() { vmFreeCode(code); }

sectionBuild buildSection(vmContext* vm, const std::string& text, int firstLine) {
  sectionBuild build;
  build.text = text;
  if (!vm) {
    build.hasVm = false;
    build.error = "VM initialization failed!";
    return build;
  }
  // A null result with an empty error means the text had no statements, which is not a failure.
  build.code = vmCompile(vm, text.c_str(), firstLine);
  // Text without statements compiles to nothing and is no error.
  const char* error = build.code ? nullptr : vmGetError(vm);
  if (error && *error) build.error = error;
  return build;
}

void installSection(effectInstance* fx, sectionIndex which, sectionBuild& build) {
  compiledCode** code = sectionSlot(fx, which);
  if (!code) return;
  // The error flag is reset first. With no context nothing else changes, and the old code stays in
  // place.
  fx->sectionError[which] = 0;
  if (!build.hasVm) return;

  // A changed @init starts the effect over; a changed @slider only reruns
  // the slider refresh. An unchanged reload runs nothing again.
  if (which == kSecInit) {
    // Assignment replaces any per-slider bits; restart already runs every slider. Reloading the
    // same @init text leaves pendingRuns alone.
    if (build.text != fx->initSource) fx->pendingRuns = kPendingRestart;
    // The swap leaves the old source in build.text, to be freed with build.
    fx->initSource.swap(build.text);
  } else if (which == kSecSlider) {
    if (build.text != fx->sliderSource) fx->pendingRuns |= kPendingSliders;
    fx->sliderSource.swap(build.text);
  }
  // The replaced code ends up in build, and build's destructor frees it.
  std::swap(*code, build.code);
  if (!build.error.empty()) fx->sectionError[which] = 1;
}

const char* compileSection(effectInstance* fx, sectionIndex which, const std::string& text,
                           int firstLine) {
  if (!sectionSlot(fx, which)) return nullptr;
  sectionBuild build = buildSection(fx->vm, text, firstLine);
  installSection(fx, which, build);
  // build.error is not returned because build is destroyed when this function returns.
  if (build.error.empty()) return nullptr;
  // The message stays in the context until its next compile.
  return fx->vm ? vmGetError(fx->vm) : "VM initialization failed!";
}
