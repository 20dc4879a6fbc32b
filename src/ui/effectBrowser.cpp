#include "ui/effectBrowser.h"

#include <sys/stat.h>

#include <cstring>

#include "effects/effectHost.h"
#include "ui/browseList.h"
#include "ui/uiState.h"

namespace {

// The directory shown; its modification time tells when the list is stale
// (a file added or removed in it changes it, in a sub-directory as well).
std::string shownDirectory(const effectHost* host) { return host->effectsDir + "/" + host->effectBrowsePath; }

int modificationTime(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return 0;
  return static_cast<int>(st.st_mtime);
}

void readEffectList(effectHost* host, int stamp) {
  host->effectBrowseStamp = stamp;
  std::vector<std::string>& list = host->effectBrowseList;
  list.clear();
  if (!host->effectBrowsePath.empty()) list.push_back("/..");
  listBrowseDirectory(shownDirectory(host), nullptr, list);
  sortBrowseList(list);
}

std::string effectFooter(const effectHost*) {
  return "(append :b to bypass, :n to specify position, or prepend + to create new)";
}

std::string effectLabel(const effectHost* host) {
  const char* line = host->inputLine;
  const size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '/') return "Navigate to: ";
  if (line[0] == '+') return "Create new effect: ";
  return "Add effect: ";
}

}  // namespace

void browseEffects(effectHost* host, int cursorMoved) {
  if (!cursorMoved) {
    const int stamp = modificationTime(shownDirectory(host));
    // A stamp of 0 forces a reading (after navigating, creating, removing).
    if (host->effectBrowseList.empty() || host->effectBrowseStamp == 0 || host->effectBrowseStamp < stamp)
      readEffectList(host, stamp);
  }
  const browseView view{&host->effectBrowseList, &host->effectBrowseCursor, &host->effectBrowseTop,
                        &host->promptColumn,     &host->inputPrefilled,     false,
                        "Browsing effects: /" + host->effectBrowsePath,     effectFooter,
                        effectLabel};
  drawBrowser(host, view, cursorMoved);
}
