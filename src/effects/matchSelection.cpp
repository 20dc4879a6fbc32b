/*
 * Compares case-folded prefixes and returns at once on an exact match or a name-plus-one-extension
 * match; otherwise it returns the entry with the longest shared prefix.
 */
#include "effects/matchSelection.h"

#include <cctype>

namespace {

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

int matchSelection(const std::vector<std::string>& list, const std::string& name) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t e = 0; e < list.size(); e++) {
    const std::string& entry = list[e];
    size_t i = 0;
    while (i < name.size() && i < entry.size() && folded(name[i]) == folded(entry[i])) i++;
    if (i == name.size()) {
      if (i == entry.size()) return static_cast<int>(e);
      // So "echo" takes "Echo.txt" but not "echo.old.txt", which only competes by prefix length.
      if (entry[i] == '.' && entry.find('.', i + 1) == std::string::npos) return static_cast<int>(e);
    }
    // Strictly greater, so ties keep the earlier entry.
    if (i > bestLength) {
      bestLength = i;
      best = static_cast<int>(e);
    }
  }
  return best;
}
