#include "ui/effectBrowser.h"

#include <sys/stat.h>

#include <cstring>

#include "effects/effectHost.h"
#include "ui/browseList.h"
#include "ui/uiState.h"

namespace {

// The directory shown; its modification time tells when the list is stale
// (a file added or removed in it changes it, in a sub-directory as well).
std::string shownDirectory(const effectHost* host) { return host->effectsDir + "/" + host->ui->effectBrowsePath; }

int modificationTime(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return 0;
  return static_cast<int>(st.st_mtime);
}

void readEffectList(effectHost* host, int stamp) {
  host->ui->effectBrowseStamp = stamp;
  std::vector<std::string>& list = host->ui->effectBrowseList;
  list.clear();
  if (!host->ui->effectBrowsePath.empty()) list.push_back("/..");
  listBrowseDirectory(shownDirectory(host), nullptr, list);
  sortBrowseList(list);
}

std::string effectFooter(const effectHost*) {
  return "(append :b to bypass, :n to specify position, or prepend + to create new)";
}

std::string effectLabel(const effectHost* host) {
  const char* line = host->ui->inputLine;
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
    if (host->ui->effectBrowseList.empty() || host->ui->effectBrowseStamp == 0 || host->ui->effectBrowseStamp < stamp)
      readEffectList(host, stamp);
  }
  const browseView view{&host->ui->effectBrowseList, &host->ui->effectBrowseCursor, &host->ui->effectBrowseTop,
                        &host->ui->promptColumn,     &host->ui->inputPrefilled,     false,
                        "Browsing effects: /" + host->ui->effectBrowsePath,     effectFooter,
                        effectLabel};
  drawBrowser(host, view, cursorMoved);
}
