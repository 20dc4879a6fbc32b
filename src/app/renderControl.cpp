/*
 * Turns timed control text from -at arguments and -control files into lists of timedAction, orders
 * them by time, checks them against a model of the queue, and applies them one at a time to the
 * live host. parseControlText and parseControlAt both go through parseControlSeconds and
 * parseControlAction. controlSchedule gives the run order, which checkControlSchedule and then
 * applyControlAction walk in turn. queueShape stands in for the queue during the check as one
 * slider mask per effect, and it caches the masks of effects and presets it has already prepared.
 */
#include "app/renderControl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/renderEffects.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/presetLoad.h"
#include "effects/updateSliders.h"

namespace {

// Triggers are numbered 0 to kTriggers - 1, and each one is a bit in the host's triggerPending.
constexpr int kTriggers = 10;
// Far past any input, and small enough that its frame count always fits.
constexpr double kLatestSeconds = 1e9;

// The same six characters std::isspace accepts in the C locale, tested without a locale or a cast
// to unsigned char.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Blank-only or empty text gives an empty string.
std::string trimmed(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && isBlank(text[from])) from++;
  while (to > from && isBlank(text[to - 1])) to--;
  return text.substr(from, to - from);
}

// The first word of text and what follows it, both trimmed.
void splitWord(const std::string& text, std::string* word, std::string* rest) {
  const std::string t = trimmed(text);
  // For "  0.5   bypass 2 " the word is "0.5" and the rest is "bypass 2". Blank text gives two
  // empty strings, which parseControlText takes as a line to skip.
  size_t end = 0;
  while (end < t.size() && !isBlank(t[end])) end++;
  *word = t.substr(0, end);
  *rest = trimmed(t.substr(end));
}

// A whole decimal number within [lo, hi], nothing else.
bool readNumber(const std::string& text, int lo, int hi, int* out) {
  // At most nine digits, so atoi cannot overflow an int. Signs are refused by the digit test, and
  // leading zeros are accepted ("007" reads as 7).
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int n = std::atoi(text.c_str());
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}

// "NAME[:b][:N]": the options in any order, each once at most.
bool parseAddition(const std::string& text, controlAction* a, std::string* error) {
  // Without a colon the whole text is the name and the option loop never runs.
  const size_t colon = text.find(':');
  a->name = trimmed(text.substr(0, colon));
  if (a->name.empty()) {
    *error = "fx needs an effect name";
    return false;
  }
  // Each pass reads the option between one colon and the next. For "delay:b:3" the options are "b"
  // then "3": the effect is bypassed at position 3. A second :b or a second number fails, and so
  // does an empty option as in "delay:". Options are not trimmed, so "delay: b" fails.
  for (size_t at = colon; at != std::string::npos;) {
    const size_t next = text.find(':', at + 1);
    const std::string option = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if ((option == "b" || option == "B") && !a->bypassed) {
      a->bypassed = true;
    } else if (a->position != 0 || !readNumber(option, 1, 999999999, &a->position)) {
      *error = "fx " + text + ": the options are :b (bypassed) and :N (position, from 1)";
      return false;
    }
    at = next;
  }
  return true;
}

bool needsNoArgument(const std::string& verb, const std::string& argument, std::string* error) {
  if (argument.empty()) return true;
  *error = verb + " takes no argument";
  return false;
}

bool readEffectNumber(const std::string& verb, const std::string& argument, int* effect, std::string* error) {
  if (readNumber(argument, 1, 999999999, effect)) return true;
  *error = verb + " needs an effect number from 1, not '" + argument + "'";
  return false;
}

}  // namespace

bool parseControlAction(const std::string& text, controlAction* action, std::string* error) {
  std::string verb, argument;
  splitWord(text, &verb, &argument);
  // Built apart and copied out only on success, so a failed parse leaves *action as it was.
  controlAction a;
  if (verb == "preset") {
    a.kind = controlKind::preset;
    if (!parsePresetName(argument.c_str(), &a.bank, &a.slot)) {
      *error = "preset needs a bank letter and a slot, like A3, not '" + argument + "'";
      return false;
    }
  } else if (verb == "slider") {
    a.kind = controlKind::slider;
    renderSliderSpec spec;
    // Shares the -slider parser, so sliders are limited to 1 to 8 here as well.
    if (!parseSliderSetting(argument, &spec)) {
      *error = "slider " + argument + ": " + kSliderSettingForm;
      return false;
    }
    a.effect = spec.effect;
    a.slider = spec.slider;
    a.value = spec.value;
  } else if (verb == "bypass") {
    a.kind = controlKind::bypass;
    if (!readEffectNumber(verb, argument, &a.effect, error)) return false;
  } else if (verb == "bypassall") {
    a.kind = controlKind::bypassAll;
    if (!needsNoArgument(verb, argument, error)) return false;
  } else if (verb == "fx") {
    a.kind = controlKind::addEffect;
    if (!parseAddition(argument, &a, error)) return false;
  } else if (verb == "remove") {
    a.kind = controlKind::remove;
    if (!readEffectNumber(verb, argument, &a.effect, error)) return false;
  } else if (verb == "trigger") {
    a.kind = controlKind::trigger;
    if (!readNumber(argument, 0, kTriggers - 1, &a.trigger)) {
      *error = "trigger needs a number from 0 to 9, not '" + argument + "'";
      return false;
    }
  } else {
    *error = verb.empty() ? "no action" : "unknown action '" + verb + "'";
    return false;
  }
  *action = a;
  return true;
}

bool parseControlSeconds(const std::string& text, double* seconds, std::string* error) {
  // Cleared so that the ERANGE test below reflects only this strtod call.
  errno = 0;
  char* end = nullptr;
  // For empty text strtod is not called and end stays null. The plain test fails first, so *end is
  // never read in that case.
  const double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  // strtod would also take "nan", "inf" and hexadecimal; a time is written
  // in plain decimals.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.+-eE") == std::string::npos;
  // *end catches text that passes the character filter but that strtod stops short of, such as
  // "1e" or "1.2.3". ERANGE catches an overflow like "1e999".
  if (!plain || *end || errno == ERANGE || !std::isfinite(v)) {
    *error = "the time '" + text + "' is not a number of seconds";
    return false;
  }
  // "-0" reads as negative zero, which is not below 0 and passes as time 0.
  if (v < 0) {
    *error = "the time " + text + " is negative";
    return false;
  }
  if (v > kLatestSeconds) {
    *error = "the time " + text + " is past any input";
    return false;
  }
  *seconds = v;
  return true;
}

bool parseControlText(const std::string& text, const std::string& fileName, std::vector<timedAction>* list,
                      std::string* error) {
  std::istringstream lines(text);
  std::string line;
  // number counts every line, blank and comment lines included, so origin names the file's own
  // line number.
  for (int number = 1; std::getline(lines, line); number++) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::string time, action;
    splitWord(line, &time, &action);
    // Lines that are blank or hold only a comment add nothing.
    if (time.empty()) continue;
    timedAction t;
    t.origin = fileName + ": line " + std::to_string(number);
    std::string why;
    // A time alone is reported as a missing action before the time itself is parsed.
    if (action.empty()) why = "no action after the time";
    // Stops at the first bad line. Entries from earlier lines have already been appended to *list
    // and stay there.
    if (!why.empty() || !parseControlSeconds(time, &t.seconds, &why) || !parseControlAction(action, &t.action, &why)) {
      *error = t.origin + ": " + why;
      return false;
    }
    list->push_back(std::move(t));
  }
  return true;
}

bool parseControlAt(const std::string& seconds, const std::string& action, std::vector<timedAction>* list,
                    std::string* error) {
  timedAction t;
  t.origin = "-at " + seconds + " " + action;
  std::string why;
  if (!parseControlSeconds(seconds, &t.seconds, &why) || !parseControlAction(action, &t.action, &why)) {
    *error = t.origin + ": " + why;
    return false;
  }
  list->push_back(std::move(t));
  return true;
}

bool readControlFile(const std::string& path, std::vector<timedAction>* list, std::string* error) {
  // The whole file is read into memory and parsed as text. Its path becomes the file name in each
  // origin.
  std::ifstream in(path);
  if (!in) {
    *error = "-control " + path + ": cannot read the file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parseControlText(text.str(), path, list, error);
}

std::vector<timedAction> controlSchedule(const std::vector<timedAction>& list) {
  std::vector<timedAction> schedule = list;
  // The stable sort keeps actions at the same time in the order given. "-at 1 bypass 1" given
  // before "-at 1 remove 1" still runs first.
  std::stable_sort(schedule.begin(), schedule.end(),
                   [](const timedAction& a, const timedAction& b) { return a.seconds < b.seconds; });
  return schedule;
}

// The check: what the queue will hold, effect by effect, as which of their
// sliders can be set.

namespace {

using sliderMask = int;  // bit k: slider k + 1 can be set

// Only sliders 1 to 8 are looked at, so a mask lies between 0 and 255.
sliderMask settableSliders(const effectInstance& fx) {
  sliderMask mask = 0;
  for (int k = 1; k <= 8; k++)
    if (settableSlider(fx, k)) mask |= 1 << (k - 1);
  return mask;
}

// Models the queue as one slider mask per effect, and apply follows each action kind the way
// applyControlAction changes the real queue.
class queueShape {
 public:
  // Starts from the host's queue as it stands when constructed; runRender builds it after the
  // preset and -fx set-up.
  explicit queueShape(effectHost* host) : host_(host) {
    for (const effectInstance* fx : host->queue) slots_.push_back(settableSliders(*fx));
  }

  bool apply(const controlAction& a, std::string* error) {
    switch (a.kind) {
      // A preset replaces the whole modelled queue with that preset's effects.
      case controlKind::preset: slots_ = presetShape(a.bank, a.slot); return true;
      case controlKind::addEffect: return add(a, error);
      case controlKind::slider:
        if (!has(a.effect, error)) return false;
        if (slots_[a.effect - 1] & (1 << (a.slider - 1))) return true;
        *error = "effect " + std::to_string(a.effect) + " has no slider " + std::to_string(a.slider);
        return false;
      case controlKind::bypass: return has(a.effect, error);
      case controlKind::remove:
        if (!has(a.effect, error)) return false;
        slots_.erase(slots_.begin() + (a.effect - 1));
        return true;
      // These two kinds name no effect or slider and cannot fail the check.
      case controlKind::bypassAll:
      case controlKind::trigger: return true;
    }
    return true;
  }

 private:
  bool has(int effect, std::string* error) const {
    if (effect >= 1 && effect <= static_cast<int>(slots_.size())) return true;
    *error = "there is no effect " + std::to_string(effect) + " (the queue holds " +
             std::to_string(slots_.size()) + " then)";
    return false;
  }

  // effects_ is keyed by name, so each effect name is prepared and disposed at most once per
  // check.
  bool add(const controlAction& a, std::string* error) {
    auto known = effects_.find(a.name);
    if (known == effects_.end()) {
      // The effect is prepared only to read its slider definitions and is disposed on both paths
      // below. No fresh instance is reported as not found.
      preparedEffect prepared = prepareEffect(host_, a.name, nullptr, false, nullptr);
      if (!prepared.fresh) {
        *error = "no effect '" + a.name + "' in the effects directory";
        disposePrepared(host_, std::move(prepared));
        return false;
      }
      known = effects_.emplace(a.name, settableSliders(*prepared.fresh)).first;
      disposePrepared(host_, std::move(prepared));
    }
    const int length = static_cast<int>(slots_.size());
    // A position past the end clamps to the end. With 3 effects, :7 gives min(6, 3) = 3, an
    // append.
    const int at = a.position == 0 ? length : std::min(a.position - 1, length);
    slots_.insert(slots_.begin() + at, known->second);
    return true;
  }

  std::vector<sliderMask> presetShape(int bank, int slot) {
    // Cache key for the preset. Bank 1, slot 3 gives 103.
    const int key = bank * 100 + slot;
    auto known = presets_.find(key);
    if (known != presets_.end()) return known->second;
    preparedPreset prepared = preparePreset(host_, bank, slot);
    std::vector<sliderMask> shape;
    for (const effectInstance* fx : prepared.queue) shape.push_back(settableSliders(*fx));
    disposePreset(host_, std::move(prepared));
    return presets_[key] = shape;
  }

  effectHost* host_;
  std::vector<sliderMask> slots_;
  std::map<std::string, sliderMask> effects_;
  std::map<int, std::vector<sliderMask>> presets_;
};

}  // namespace

bool checkControlSchedule(effectHost* host, const std::vector<timedAction>& schedule, std::string* error) {
  // The schedule must already be in run order (controlSchedule), so the modelled queue passes
  // through the same states as the real one.
  queueShape shape(host);
  for (const timedAction& t : schedule) {
    std::string why;
    if (!shape.apply(t.action, &why)) {
      *error = t.origin + ": " + why;
      return false;
    }
  }
  return true;
}

bool applyControlAction(effectHost* host, const controlAction& a, std::string* error) {
  effectInstance* fx = nullptr;
  // These three kinds name an existing effect. A null from queueAt is reported as a missing effect
  // before the switch touches anything.
  if (a.kind == controlKind::slider || a.kind == controlKind::bypass || a.kind == controlKind::remove) {
    fx = queueAt(host, a.effect - 1);
    if (!fx) {
      *error = "there is no effect " + std::to_string(a.effect);
      return false;
    }
  }
  switch (a.kind) {
    case controlKind::preset: presetLoad(host, a.bank, a.slot); break;
    case controlKind::slider:
      if (!settableSlider(*fx, a.slider)) {
        *error = fx->name + " has no slider " + std::to_string(a.slider);
        return false;
      }
      // As a typed value: not held to the slider's range.
      *fx->sliders[a.slider - 1].variable = a.value;
      applySliderChange(fx, 1 << (a.slider - 1));
      break;
    case controlKind::bypass: queueBypass(host, a.effect - 1); break;
    case controlKind::bypassAll: host->bypassAll = !host->bypassAll; break;
    case controlKind::addEffect: {
      // Position 0 means the end of the queue. Otherwise N counts from 1.
      const int position = a.position == 0 ? queueLength(host) : a.position - 1;
      if (!addEffect(host, a.name, position, a.bypassed, false)) {
        *error = host->statusText;
        return false;
      }
      break;
    }
    case controlKind::remove: queueRemove(host, a.effect - 1); break;
    // Firing the same trigger twice before the next block sets the same bit, which has the effect
    // of one firing.
    case controlKind::trigger: host->triggerPending |= 1 << a.trigger; break;
  }
  return true;
}
