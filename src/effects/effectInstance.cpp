// Creation, destruction, format and section compilation of one effect.
#include "effects/effectInstance.h"

#include "app/effectHost.h"
#include "vm/vm.h"

namespace {

// The names through which the program and the effect code talk, in the order
// they are registered in a new context.
const char* const kSliderNames[8] = {"slider1", "slider2", "slider3", "slider4",
                                     "slider5", "slider6", "slider7", "slider8"};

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
  fx->pendingRuns = 3;  // @init, then every slider and @slider, before the first block
  fx->changedSliders = 0;
  fx->bypassed = 0;
  fx->selectedSlider = 0;
  fx->description.clear();
  fx->name.clear();
  fx->initSource.clear();
  fx->sliderSource.clear();
  fx->spl0 = fx->spl1 = fx->srate = fx->samplesblock = fx->trigger = nullptr;
  fx->nch = fx->bps = 0;

  fx->vm = vmCreate();
  if (fx->vm) {
    fx->spl0 = vmGetVariable(fx->vm, "spl0");
    fx->spl1 = vmGetVariable(fx->vm, "spl1");
    fx->srate = vmGetVariable(fx->vm, "srate");
    fx->samplesblock = vmGetVariable(fx->vm, "samplesblock");
    for (int i = 0; i < 8; i++) fx->sliders[i].variable = vmGetVariable(fx->vm, kSliderNames[i]);
    fx->trigger = vmGetVariable(fx->vm, "trigger");
    vmSetOwner(fx->vm, fx, host ? &host->sharedMemory : nullptr);
  }
  for (sliderDef& s : fx->sliders)
    if (s.variable) *s.variable = 1.0;

  for (uint8_t& e : fx->sectionError) e = 0;
  fx->sampleCode = fx->initCode = fx->sliderCode = fx->blockCode = fx->serializeCode = nullptr;
  fx->pendingStatePath.clear();
}

void destroyEffect(effectInstance* fx) {
  for (sectionIndex s : {kSecSample, kSecInit, kSecSlider, kSecBlock, kSecSerialize}) {
    compiledCode** code = sectionSlot(fx, s);
    vmFreeCode(*code);
    *code = nullptr;
  }
  if (fx->vm) {
    vmFreeMemory(fx->vm);
    vmDestroy(fx->vm);
    fx->vm = nullptr;
  }
  fx->spl0 = fx->spl1 = fx->srate = fx->samplesblock = fx->trigger = nullptr;
  fx->pendingStatePath.clear();
  fx->fileNames.clear();
  fx->initSource.clear();
  fx->sliderSource.clear();
  for (fileSlot& f : fx->files) fileSlotClose(&f);
  for (sliderDef& s : fx->sliders) s = sliderDef{};
}

void setEffectFormat(effectInstance* fx, int srate, int nch, int bps) {
  if (fx->vm && fx->srate) *fx->srate = srate;
  fx->nch = nch;
  fx->bps = bps;
}

const char* compileSection(effectInstance* fx, sectionIndex which, const std::string& text,
                           int firstLine) {
  compiledCode** code = sectionSlot(fx, which);
  if (!code) return nullptr;
  fx->sectionError[which] = 0;
  if (!fx->vm) return "VM initialization failed!";

  // A changed @init starts the effect over; a changed @slider only reruns
  // the slider refresh. An unchanged reload runs nothing again.
  if (which == kSecInit) {
    if (text != fx->initSource) fx->pendingRuns = 3;
    fx->initSource = text;
  } else if (which == kSecSlider) {
    if (text != fx->sliderSource) fx->pendingRuns |= 1;
    fx->sliderSource = text;
  }

  vmFreeCode(*code);
  *code = vmCompile(fx->vm, text.c_str(), firstLine);
  if (*code) return nullptr;
  // Text without statements compiles to nothing and is no error.
  const char* error = vmGetError(fx->vm);
  if (error && *error) {
    fx->sectionError[which] = 1;
    return error;
  }
  return nullptr;
}
