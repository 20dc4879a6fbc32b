/*
 * Turns a slider's state into its display text: the file name for file sliders, a named value when
 * the value falls inside the name list, else the number, which trimmedFixed strips of trailing
 * zeros.
 */
#include "ui/sliderValueText.h"

#include <cstdio>

#include "effects/effectInstance.h"
#include "vm/toInt32.h"

namespace {

// "%f" of v with the zeros after the "." dropped, keeping `keep` digits of
// the fraction at least (a "." with nothing after it goes when keep is 0).
std::string trimmedFixed(double v, size_t keep) {
  char text[kSliderValueMax + 1];
  std::snprintf(text, sizeof text, "%f", v);
  std::string s = text;
  const size_t dot = s.find('.');
  if (dot == std::string::npos) return s;
  // Example: "2.000000" has its last non-zero at the ".", so end is 2; keep 1 raises it to 3
  // ("2.0"), while keep 0 leaves 2, which the next line cuts back to "2".
  size_t end = s.find_last_not_of('0') + 1;
  if (end < dot + 1 + keep) end = dot + 1 + keep;
  if (keep == 0 && end == dot + 1) end = dot;
  s.erase(end);
  return s;
}

std::string fileSliderText(const sliderDef& s) {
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
  if (!s.valueNames.empty()) {
    // The small bias lets a value stored just below an integer, such as 1.99999, still pick name
    // 2.
    const int i = toInt32(value + 0.0001);
    if (i >= 0 && i < static_cast<int>(s.valueNames.size())) return s.valueNames[i].substr(0, kSliderValueMax);
  }
  return trimmedFixed(value, 1);
}

std::string formatRangeBound(double v) { return trimmedFixed(v, 0); }
