// The effect chain of an offline render: "-fx NAME[:b]" appends an effect
// (found as the add-effect prompt finds it, ":b" adds it bypassed) and
// "-slider E.K=VALUE" sets slider K of effect E (both from 1, E counting the
// whole queue, a preset's effects first) and applies the change as typing
// the value does.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct effectHost;
struct effectInstance;

struct renderEffectSpec {
  std::string name;
  bool bypassed = false;
};

struct renderSliderSpec {
  int effect = 0;  // from 1, as written
  int slider = 0;  // from 1, as written
  double value = 0;
  std::string text;  // the option as given, for messages
};

struct renderChain {
  std::vector<renderEffectSpec> effects;
  std::vector<renderSliderSpec> sliders;
};

// Reads the value of one "-fx" or "-slider" option into chain; false with a
// one-line reason in *error.
bool parseRenderEffectOption(const std::string& option, const std::string& value, renderChain* chain,
                             std::string* error);

// "E.K=VALUE" (E from 1, K 1 to 8, VALUE a finite decimal) into *spec;
// false when it is not that, kSliderSettingForm being what to say.
bool parseSliderSetting(const std::string& text, renderSliderSpec* spec);
extern const char kSliderSettingForm[];
// True when slider k (from 1) of fx exists and holds a value to set.
bool settableSlider(const effectInstance& fx, int k);

// Loads the effects into the host's queue, then applies the slider settings
// in order, so @init and @slider have run before the first block. Loader
// warnings and code errors are printed on errors and the render goes on; an
// effect that cannot be found, or a slider setting that names no slider,
// ends it (false).
bool setUpRenderChain(effectHost* host, const renderChain& chain, std::FILE* errors);

// The slider settings of chain alone, on the queue as it stands; false, with
// the reason on errors, when one names no effect or no slider.
bool applyChainSliders(effectHost* host, const renderChain& chain, std::FILE* errors);
