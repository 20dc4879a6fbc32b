/*
 * Builds the preset bank screen's summary of one slot from its preset file: the description from a
 * leading '#' line and the file names of up to four effects. After the description, effect lines
 * and slider lines alternate, so each name after the first skips one slider line.
 */
#include "ui/presetSlotSummary.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "effects/fileHandle.h"
#include "effects/presetLines.h"

namespace {

constexpr size_t kDescriptionMax = 255;
constexpr size_t kMaxNames = 4;

// The effect's file name: the part of its line after the last ":" or "/".
std::string effectFileName(const std::string& line) {
  const size_t cut = line.find_last_of(":/");
  return cut == std::string::npos ? line : line.substr(cut + 1);
}

}  // namespace

presetSlotSummary readPresetSlotSummary(const std::string& path) {
  presetSlotSummary summary;
  struct stat st;
  // Only a regular file counts as a used slot; an empty path, a missing file or a directory leaves
  // used false.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return summary;
  fileHandle file(std::fopen(path.c_str(), "r"));
  if (!file) return summary;
  summary.used = true;

  std::string line;
  bool pending = false;
  const bool gotFirst = readPresetLine(file.get(), &line);
  // Example: '#Drive', 'fx/a.jsfx', '0.5' gives description 'Drive' and name 'a.jsfx'; without the
  // '#' line the first line is kept as the first effect line.
  if (gotFirst && !line.empty() && line[0] == '#') {
    summary.description = line.substr(1, kDescriptionMax);
  } else {
    summary.description = "unnamed";
    pending = gotFirst;  // the first line is already the first effect line
  }
  while (summary.names.size() < kMaxNames) {
    if (!summary.names.empty()) {
      std::string values;  // the previous effect's slider line
      if (!readPresetLine(file.get(), &values)) break;
    }
    if (!pending && !readPresetLine(file.get(), &line)) break;
    pending = false;
    summary.names.push_back(effectFileName(line));
  }
  // After the fourth name the next line is read, and a non-empty one turns the fourth name into
  // '...'.
  if (summary.names.size() == kMaxNames) {
    std::string after;
    if (readPresetLine(file.get(), &after) && !after.empty()) summary.names.back() = "...";
  }
  return summary;
}
