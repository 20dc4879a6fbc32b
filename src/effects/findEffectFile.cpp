/*
 * Walks the tree below base depth-first, entering each subdirectory as readdir meets it, and stops
 * at the first case-insensitive name match.
 */
#include "effects/findEffectFile.h"

#include <dirent.h>
#include <strings.h>

#include <memory>

namespace {

struct dirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool findEffectFile(effectHost* host, const std::string& base, const std::string& relative,
                    const std::string& fileName, std::string& found) {
  std::string dir = relative.empty() ? base : base + "/" + relative;
  // The unique_ptr closes the directory on every return, including an early return from deep in
  // the recursion.
  std::unique_ptr<DIR, dirCloser> d(opendir(dir.c_str()));
  if (!d) return false;
  while (dirent* entry = readdir(d.get())) {
    // This also skips "." and "..", which would otherwise recurse without end.
    if (entry->d_name[0] == '.') continue;
    std::string path = relative.empty() ? std::string(entry->d_name) : relative + "/" + entry->d_name;
    if (entry->d_type == DT_DIR) {
      if (findEffectFile(host, base, path, fileName, found)) return true;
    } else if (strcasecmp(entry->d_name, fileName.c_str()) == 0) {
      found = path;
      return true;
    }
  }
  return false;
}
