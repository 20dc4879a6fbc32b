/*
 * Builds and parses the two text lines a preset stores for each effect, and derives the bank,
 * preset and state file paths. The writers (effectLineText, sliderLineText, sliderFieldText)
 * produce the text that the readers (parseEffectLine, parseSliderLine, parseSliderValue) take
 * apart again, so a change to the colon, space or "@" separators on one side must be made on the
 * other. Numbers go through to_chars and a "C" locale strtod_l, so a file reads the same under any
 * locale.
 */
#include "effects/presetLines.h"

#include <locale.h>
#include <stdlib.h>
#ifdef __APPLE__
#include <xlocale.h>
#endif

#include <charconv>
#include <climits>
#include <cstring>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"

namespace {

// readPresetLine's buffer holds this many characters plus the terminator; the rest of a longer
// line comes back from the next read as a line of its own.
constexpr int kLineChars = 1023;
// Bank 0 is 'A' and bank 25 is 'Z'.
constexpr int kBanks = 26;

// The numbers of a preset must not change with the user's locale: a file
// saved under one must load under another.
locale_t cLocale() {
  // Made once, on the first call, and kept for the life of the program.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// atoi's reading (blanks, sign, digits, stop at anything else), without its
// undefined behaviour on overflow.
int leadingInt(const char* text) {
  // strtol saturates at the long range; where long is wider than int, the checks below saturate
  // again, so "99999999999" gives INT_MAX.
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Takes text by value, so the caller's string is left unchanged.
std::string replaceChars(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

}  // namespace

std::string formatSliderValue(double value) {
  // Wide enough for the largest double in fixed notation with six decimals.
  char text[400];
  // to_chars ignores the locale, so the point is always '.'; 0.5 gives "0.500000".
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "0";
  std::string s(text, end);
  // Zeros are cut only after a point: "0.500000" becomes "0.5", and "3.000000" becomes "3." and
  // then "3"; text without a point is left whole.
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string encodeFileField(const std::string& name) {
  return replaceChars(replaceChars(name, ' ', '|'), '@', '*');
}

std::string decodeFileField(const std::string& field) {
  return replaceChars(replaceChars(field, '*', '@'), '|', ' ');
}

std::string sliderFieldText(const sliderDef& slider) {
  if (slider.isFileSlider) {
    // An empty name would be an empty field, which the reader skips over
    // with the spaces, moving every later slider's value one place.
    const bool hasFile = slider.currentFile >= 0 &&
                         slider.currentFile < static_cast<int>(slider.fileList.size()) &&
                         !slider.fileList[slider.currentFile].empty();
    return hasFile ? encodeFileField(slider.fileList[slider.currentFile]) : "ERR";
  }
  // A slider with no description or no variable is written as "-", which restoreSliders skips on
  // load.
  if (!slider.description.empty() && slider.variable) return formatSliderValue(*slider.variable);
  return "-";
}

// A bypassed, selected effect on slider 2 named fx/delay gives "1:1:2:fx/delay\n".
std::string effectLineText(const effectInstance& fx, bool isSelected) {
  return std::to_string(fx.bypassed) + ":" + (isSelected ? "1" : "0") + ":" +
         std::to_string(fx.selectedSlider) + ":" + fx.name + "\n";
}

std::string sliderLineText(const effectInstance& fx) {
  std::string line;
  for (const sliderDef& s : fx.sliders) {
    line += sliderFieldText(s);
    // Only an assigned knob adds "@N"; every field ends with a space, the last one included.
    if (s.knob != 0) line += "@" + std::to_string(s.knob);
    line += ' ';
  }
  line += '\n';
  return line;
}

presetEffectLine parseEffectLine(const std::string& line) {
  presetEffectLine out;
  // Only three colons are consumed, so "0:1:2:c:/x" gives the path "c:/x". A line with no colon
  // leaves all three numbers at 0 and keeps the whole line as the path.
  int* numbers[3] = {&out.bypassed, &out.selected, &out.selectedSlider};
  const char* p = line.c_str();
  for (int* n : numbers) {
    const char* colon = std::strchr(p, ':');
    if (!colon) continue;
    *n = leadingInt(p);
    p = colon + 1;
  }
  out.path = p;
  return out;
}

presetSliderFields parseSliderLine(const std::string& line) {
  presetSliderFields out;
  const char* p = line.c_str();
  // Always fills eight fields; once the line ends, *p stays 0 and the remaining fields come out
  // empty.
  for (int k = 0; k < 8; k++) {
    while (*p == ' ') p++;
    const char* start = p;
    while (*p && *p != ' ' && *p != '@') p++;
    out.text[k].assign(start, p);
    if (*p == '@') {
      // A knob outside 1..8 leaves 0, and the following loop skips its trailing characters.
      const int knob = leadingInt(++p);
      if (knob >= 1 && knob <= 8) out.knob[k] = knob;
      // Whatever follows the knob number belongs to no field.
      while (*p && *p != ' ') p++;
    }
  }
  return out;
}

double parseSliderValue(const std::string& field) {
  // "0.5" reads as 0.5 even where the user's locale writes a decimal comma.
  return strtod_l(field.c_str(), nullptr, cLocale());
}

bool readPresetLine(std::FILE* file, std::string* line) {
  char buffer[kLineChars + 1];
  if (!std::fgets(buffer, sizeof buffer, file)) return false;
  size_t n = std::strlen(buffer);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) n--;
  line->assign(buffer, n);
  return true;
}

char presetBankLetter(int bank) { return bank >= 0 && bank < kBanks ? static_cast<char>('A' + bank) : 0; }

std::string presetBankDir(const effectHost* host, int bank) {
  const char letter = presetBankLetter(bank);
  // The empty string marks a bank outside A..Z, and presetFilePath passes it on.
  if (!letter) return {};
  return host->presetsDir + "/" + letter;
}

std::string presetFilePath(const effectHost* host, int bank, int slot) {
  const std::string dir = presetBankDir(host, bank);
  if (dir.empty()) return {};
  char name[16];
  // Slot 3 gives "/03" and slot 123 gives "/123".
  std::snprintf(name, sizeof name, "/%02d", slot);
  return dir + name;
}

std::string presetStatePath(const std::string& presetPath, int position) {
  // Position 2 of ".../C/03" gives ".../C/03_2".
  return presetPath + "_" + std::to_string(position);
}
