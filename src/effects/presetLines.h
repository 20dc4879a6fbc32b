// The two lines a preset file holds for each effect, written and read back:
// the effect line "bypassed:selected:selectedSlider:path" and the slider line
// of eight space-ended fields, each a value, a file name or "-", optionally
// followed by "@knob". Also the paths of banks, presets and state files.
#pragma once

#include <array>
#include <cstdio>
#include <string>

struct effectHost;
struct effectInstance;
struct sliderDef;

// "%lf" with the fraction's trailing zeros dropped, and the point too when
// nothing is left after it: 0.5, 3, -0.25. Independent of the C locale.
std::string formatSliderValue(double value);

// One field of a slider line, without its knob suffix or trailing space.
std::string sliderFieldText(const sliderDef& slider);
// "%d:%d:%d:%s\n" for the effect at its queue position.
std::string effectLineText(const effectInstance& fx, bool isSelected);
// The eight fields, each with "@knob" when one is assigned, each followed by
// a space, then "\n".
std::string sliderLineText(const effectInstance& fx);

struct presetEffectLine {
  int bypassed = 0;
  int selected = 0;
  int selectedSlider = 0;
  std::string path;
};
// Three numbers, each taken only while a ":" remains (else 0), then the path.
presetEffectLine parseEffectLine(const std::string& line);

struct presetSliderFields {
  std::array<std::string, 8> text;  // absent fields are empty
  std::array<int, 8> knob{};        // 0 unless "@1".."@8" followed the field
};
// At most eight fields, each ending at a space, an "@" or the line's end.
presetSliderFields parseSliderLine(const std::string& line);

// A slider field as a number the way the C library reads decimals in the
// "C" locale: leading blanks and a sign allowed; nothing readable gives 0.
double parseSliderValue(const std::string& field);
// The file name stored for a file slider: spaces as "|", "@" as "*"; and back.
std::string encodeFileField(const std::string& name);
std::string decodeFileField(const std::string& field);

// One line of at most 1023 characters, as fgets delivers it, with its
// trailing carriage returns and line feeds removed. False at the end.
bool readPresetLine(std::FILE* file, std::string* line);

// The bank letter, or 0 for a bank outside A..Z.
char presetBankLetter(int bank);
// presetsDir/L and presetsDir/L/NN; empty for a bank outside A..Z.
std::string presetBankDir(const effectHost* host, int bank);
std::string presetFilePath(const effectHost* host, int bank, int slot);
// The state file of the effect pair at position: the preset path + "_%d".
std::string presetStatePath(const std::string& presetPath, int position);
