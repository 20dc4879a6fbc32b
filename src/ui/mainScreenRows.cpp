/*
 * Builds the rows and texts of the effect area and the status line for the caller to draw. It
 * decides which sliders exist and what colour each effect block takes. It builds the block title,
 * the code-error line, the slider value text and the processor load text, plus a row that sets a
 * right text flush against its end. sliderExists and the limit of 8 sliders decide which lines a
 * block has.
 */
#include "ui/mainScreenRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "ui/uiState.h"
#include "vm/toInt32.h"

namespace {

std::string cut(std::string text, int room) {
  // Keeps at most room characters; a room below 0 gives an empty string.
  text.resize(std::min(text.size(), static_cast<size_t>(std::max(room, 0))));
  return text;
}

bool hasAnySlider(const effectInstance& fx) {
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) return true;
  return false;
}

}  // namespace

bool sliderExists(const effectInstance& fx, int k) {
  // A slider exists when it has a description; k outside 0..7 never does.
  return k >= 0 && k < 8 && !fx.sliders[k].description.empty();
}

uiAttr effectBlockAttr(const effectHost* host, int index, bool moving) {
  const effectInstance* fx = queueAt(host, index);
  // The moved effect shows in the prompt colour even when bypassed. Otherwise bypass (its own or
  // bypass all) gives plain text, and blocks alternate colours by index parity.
  if (moving && index == host->selectedEffect) return host->ui->colorAttr[colorPrompt];
  if ((fx && fx->bypassed) || host->bypassAll) return kAttrPlain;
  return host->ui->colorAttr[index % 2 == 0 ? colorEffectEven : colorEffectOdd];
}

screenRow effectTitleRow(const effectHost* host, int index, int cols, bool moving) {
  screenRow row;
  const effectInstance* fx = queueAt(host, index);
  if (!fx) return row;
  // Example: "3. BYPASSING: Delay" for a bypassed third effect; the effect's name is added in
  // brackets only while the strip is hidden.
  std::string text = std::to_string(index + 1) + ". " + (fx->bypassed ? "BYPASSING: " : "") + fx->description;
  if (host->ui->sliderColumn < 3) text += " [" + fx->name + "]";
  // The effect's processor load, when it shows, at the right end.
  text = rowWithRightText(text, effectLoadText(fx), cols - host->ui->sliderColumn - 1);
  // An effect without sliders has no line to highlight, so its whole title takes the highlight
  // when it is selected.
  if (index == host->selectedEffect && !moving && !hasAnySlider(*fx)) {
    row.add(text, host->ui->colorAttr[colorHighlight]);
    row.clearAttr = host->ui->colorAttr[colorHighlight];
  } else {
    const uiAttr b = effectBlockAttr(host, index, moving);
    row.add(text, b | kAttrBold);
    row.clearAttr = b;
  }
  return row;
}

bool hasCodeError(const effectInstance& fx) {
  return std::any_of(std::begin(fx.sectionError), std::end(fx.sectionError), [](uint8_t f) { return f != 0; });
}

screenRow codeErrorRow(const effectHost* host, const effectInstance& fx, int cols) {
  struct named {
    sectionIndex section;
    const char* name;
  };
  static const named order[] = {
      {kSecInit, "init"}, {kSecSlider, "slider"}, {kSecBlock, "onblock"}, {kSecSample, "sample"},
      {kSecSerialize, "serialize"}};
  std::string text = "ERROR IN CODE: ";
  bool first = true;
  // Sections are named in this fixed order, joined by commas: "ERROR IN CODE: init,sample".
  for (const named& n : order) {
    if (!fx.sectionError[n.section]) continue;
    if (!first) text += ",";
    text += n.name;
    first = false;
  }
  screenRow row;
  row.add(cut(text, cols - host->ui->sliderColumn - 1), host->ui->colorAttr[colorPrompt]);
  row.clearAttr = host->ui->colorAttr[colorPrompt];
  return row;
}

namespace {

// "%f" of v with the zeros after the "." dropped, keeping `keep` digits of
// the fraction at least (a "." with nothing after it goes when keep is 0).
std::string trimmedFixed(double v, size_t keep) {
  char text[kSliderValueMax + 1];
  std::snprintf(text, sizeof text, "%f", v);
  std::string s = text;
  const size_t dot = s.find('.');
  if (dot == std::string::npos) return s;
  // Example with keep 1: 2.5 gives "2.500000" and then "2.5", and 3 gives "3.0"; with keep 0, 3
  // gives "3".
  size_t end = s.find_last_not_of('0') + 1;
  if (end < dot + 1 + keep) end = dot + 1 + keep;
  if (keep == 0 && end == dot + 1) end = dot;
  s.erase(end);
  return s;
}

std::string fileSliderText(const sliderDef& s) {
  // A current file outside the list shows "ERR!"; a file name loses the part from its last ".".
  if (s.currentFile < 0 || s.currentFile >= static_cast<int>(s.fileList.size())) return "ERR!";
  std::string name = s.fileList[s.currentFile];
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name.substr(0, kSliderValueMax);
}

}  // namespace

std::string formatSliderValue(const effectInstance* fx, int k) {
  if (!fx || k < 0 || k >= 8) return "";
  const sliderDef& s = fx->sliders[k];
  if (s.isFileSlider) return fileSliderText(s);
  const double value = s.variable ? *s.variable : 0;
  // A named value shows its name when value + 0.0001, taken through toInt32, indexes the list;
  // otherwise the number is shown.
  if (!s.valueNames.empty()) {
    const int i = toInt32(value + 0.0001);
    if (i >= 0 && i < static_cast<int>(s.valueNames.size())) return s.valueNames[i].substr(0, kSliderValueMax);
  }
  return trimmedFixed(value, 1);
}

std::string formatRangeBound(double v) { return trimmedFixed(v, 0); }

std::string cpuLoadText(double share) {
  // NaN compares false and is not shown either.
  if (!(share >= 0.01)) return {};
  // Rounded to a whole percent and capped at 99999: 0.256 gives "CPU 26%".
  const double percent = std::floor(share * 100 + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "CPU %.0f%%", percent < 99999 ? percent : 99999);
  return text;
}

std::string effectLoadText(const effectInstance* fx) { return fx ? cpuLoadText(fx->cpuLoad) : std::string(); }

std::string queueLoadText(const effectHost* host) { return host ? cpuLoadText(host->cpuLoad) : std::string(); }

std::string loadTextsSignature(const effectHost* host) {
  std::string texts = queueLoadText(host);
  // Two signatures are equal only when the queue's and every effect's load texts are the same.
  for (const effectInstance* fx : host->queue) texts += "|" + effectLoadText(fx);
  return texts;
}

std::string rowWithRightText(std::string_view left, std::string_view right, int width) {
  if (width <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  // When right does not fit with a space before it, only left is kept, cut to width. Example:
  // width 20 and "CPU 5%" cut left to 13 characters, pad it to 14 and end with the load.
  if (right.empty() || right.size() + 1 >= w) return std::string(left.substr(0, w));
  const size_t room = w - right.size() - 1;
  std::string row(left.substr(0, room));
  row.append(w - right.size() - row.size(), ' ');
  row.append(right);
  return row;
}
