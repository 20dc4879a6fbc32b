// What the preset bank screen shows of one slot: the preset's description
// and the file names of its first effects, read from the preset file.
#pragma once

#include <string>
#include <vector>

struct presetSlotSummary {
  bool used = false;               // the slot has a preset file
  std::string description;         // "unnamed" without a description line
  std::vector<std::string> names;  // up to four; the fourth is "..." when more follow
};

// Reads the summary of the preset file at path; an unused summary when
// there is no such file.
presetSlotSummary readPresetSlotSummary(const std::string& path);
