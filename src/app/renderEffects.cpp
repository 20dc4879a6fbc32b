/*
 * Reads the -fx and -slider values into a renderChain and later builds that chain into the host's
 * queue. Effects are appended in the order given; slider settings are then applied by queue
 * position. parseSliderSetting and settableSlider are also used by the control actions, so -slider
 * and a timed slider action accept the same text and the same sliders.
 */
#include "app/renderEffects.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/updateSliders.h"

namespace {

// A whole decimal number from 1 up, nothing else.
bool readIndex(const std::string& text, int* out) {
  // Nine digits at most keeps atoi from overflowing. "0" is refused.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *out = std::atoi(text.c_str());
  return *out >= 1;
}

bool parseEffect(const std::string& value, renderChain* chain, std::string* error) {
  renderEffectSpec spec;
  size_t colon = value.find(':');
  spec.name = value.substr(0, colon);
  // As at the add-effect prompt, spaces before the options are not part of the name.
  while (colon != std::string::npos && !spec.name.empty() && spec.name.back() == ' ') spec.name.pop_back();
  if (colon != std::string::npos) {
    // Everything after the first colon is one option, so "x:b:b" fails and no position can be
    // given, unlike fx in a control action.
    std::string option = value.substr(colon + 1);
    if (option != "b" && option != "B") {
      *error = "-fx " + value + ": the only option is :b (bypassed)";
      return false;
    }
    spec.bypassed = true;
  }
  if (spec.name.empty()) {
    *error = "-fx needs an effect name";
    return false;
  }
  chain->effects.push_back(spec);
  return true;
}

bool parseSlider(const std::string& value, renderChain* chain, std::string* error) {
  renderSliderSpec spec;
  if (!parseSliderSetting(value, &spec)) {
    *error = "-slider " + value + ": " + kSliderSettingForm;
    return false;
  }
  chain->sliders.push_back(spec);
  return true;
}

}  // namespace

const char kSliderSettingForm[] = "expected EFFECT.SLIDER=VALUE, e.g. 1.2=0.5 (slider 1 to 8)";

bool parseSliderSetting(const std::string& value, renderSliderSpec* out) {
  renderSliderSpec spec;
  spec.text = value;
  size_t dot = value.find('.');
  size_t equals = value.find('=');
  // number stays null without '=', and the condition below checks equals before it dereferences
  // number or end.
  const char* number = equals == std::string::npos ? nullptr : value.c_str() + equals + 1;
  char* end = nullptr;
  if (number) {
    errno = 0;
    spec.value = std::strtod(number, &end);
  }
  // For "1.2=0.5": dot 1, equals 3, effect 1, slider 2, value 0.5. dot > equals refuses "1=2.5",
  // !*number refuses "1.2=", and *end refuses trailing text. Text that strtod reads as infinite or
  // NaN fails isfinite.
  if (dot == std::string::npos || equals == std::string::npos || dot > equals ||
      !readIndex(value.substr(0, dot), &spec.effect) ||
      !readIndex(value.substr(dot + 1, equals - dot - 1), &spec.slider) || spec.slider > 8 ||
      !*number || *end || errno == ERANGE || !std::isfinite(spec.value))
    return false;
  *out = spec;
  return true;
}

// k must be 1 to 8, since it indexes the sliders array; every caller checks this before calling. A
// slider counts only if it has a description and a bound variable.
bool settableSlider(const effectInstance& fx, int k) {
  const sliderDef& slider = fx.sliders[k - 1];
  return !slider.description.empty() && slider.variable;
}

bool parseRenderEffectOption(const std::string& option, const std::string& value, renderChain* chain,
                             std::string* error) {
  if (option == "-fx") return parseEffect(value, chain, error);
  if (option == "-slider") return parseSlider(value, chain, error);
  *error = "unknown option for -render: " + option;
  return false;
}

bool setUpRenderChain(effectHost* host, const renderChain& chain, std::FILE* errors) {
  for (const renderEffectSpec& spec : chain.effects) {
    // Each effect is appended at the current end, so the queue keeps the -fx order after any
    // preset's effects.
    effectInstance* fx = addEffect(host, spec.name, queueLength(host), spec.bypassed, false);
    if (!fx) {
      std::fprintf(errors, "quarvelle: %s\n", host->statusText);
      return false;
    }
    // A status text after a successful load is printed under the effect's name. It is then cleared
    // so that the next effect's message is its own.
    if (host->statusText[0]) std::fprintf(errors, "quarvelle: %s: %s\n", fx->name.c_str(), host->statusText);
    host->statusText[0] = 0;
  }
  // Sliders are set only after every effect has loaded, so a -slider can name an effect listed
  // after it on the command line.
  return applyChainSliders(host, chain, errors);
}

// Stops at the first bad setting. The settings before it have already been applied.
bool applyChainSliders(effectHost* host, const renderChain& chain, std::FILE* errors) {
  for (const renderSliderSpec& spec : chain.sliders) {
    effectInstance* fx = queueAt(host, spec.effect - 1);
    if (!fx) {
      std::fprintf(errors, "quarvelle: -slider %s: there is no effect %d\n", spec.text.c_str(), spec.effect);
      return false;
    }
    if (!settableSlider(*fx, spec.slider)) {
      std::fprintf(errors, "quarvelle: -slider %s: %s has no slider %d\n", spec.text.c_str(), fx->name.c_str(),
                   spec.slider);
      return false;
    }
    *fx->sliders[spec.slider - 1].variable = spec.value;
    applySliderChange(fx, 1 << (spec.slider - 1));
  }
  return true;
}
