#include "effects/presetSave.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/fileSlot.h"
#include "effects/presetLines.h"
#include "effects/watchdog.h"
#include "vm/vm.h"

namespace {

constexpr size_t kDescriptionMax = 255;

struct pendingState {
  std::string tempPath;
  std::string finalPath;
};

std::string slotName(int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "%02d", slot);
  return name;
}

// Runs the effect's @serialize with file slot 0 writing to a temporary file
// beside statePath. Returns the bytes written; *done gets the temporary
// file when it is complete on the disk, and stays empty when nothing usable
// was written (the size still counts, as the write position reached). A
// @serialize stopped for running too long wrote half a state: it is not
// kept, and *stopped is set.
long writeStateFile(effectInstance* fx, const std::string& statePath, pendingState* done, bool* stopped) {
  const std::string temp = durableTempPath(statePath);
  if (temp.empty()) return 0;
  fileSlot* slot = &fx->files[0];
  if (!fileSlotOpen(slot, temp.c_str(), kOpenWrite)) {
    std::remove(temp.c_str());
    return 0;
  }
  watchdogBegin(kInterfaceBudgetNs);
  vmExecute(fx->serializeCode);
  *stopped = watchdogEnd() == runEnd::timedOut;
  long size = slot->file ? std::ftell(slot->file) : 0;
  if (size < 0) size = 0;
  const bool complete = !*stopped && slot->file && durableFlush(slot->file);
  fileSlotClose(slot);
  if (complete) *done = {temp, statePath};
  else std::remove(temp.c_str());
  return size;
}

// The slot's old state files, NN_*, go whether or not state is saved now,
// together with temporary files that an interrupted save of this slot left.
void removeOldSlotFiles(const std::string& bankDir, int slot, const std::set<std::string>& keep) {
  const std::string name = slotName(slot);
  const std::string prefix = name + "_";
  DIR* dir = opendir(bankDir.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const char* entryName = entry->d_name;
    bool remove = strncasecmp(entryName, prefix.c_str(), prefix.size()) == 0;
    if (!remove && !keep.count(entryName)) {
      const std::string target = durableTempTarget(entryName);
      remove = target == name || target.compare(0, prefix.size(), prefix) == 0;
    }
    if (remove) unlink((bankDir + "/" + entryName).c_str());
  }
  closedir(dir);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Called right after the step that failed, while errno still tells why.
void reportCannotSave(effectHost* host, const std::string& path) {
  const std::string reason = fileErrorText(errno != 0 ? errno : EIO);
  std::snprintf(host->statusText, sizeof host->statusText, "Cannot save preset '%s': %s", path.c_str(),
                reason.c_str());
}

}  // namespace

bool presetSave(effectHost* host, int bank, int slot, int saveState, const std::string& description) {
  const std::string bankDir = presetBankDir(host, bank);
  const std::string path = presetFilePath(host, bank, slot);
  errno = 0;
  if (path.empty()) {
    reportCannotSave(host, host->presetsDir + "/" + slotName(slot));
    return false;
  }
  // An existing directory keeps its permissions; a new one gets what the
  // umask allows, like any directory the user makes. A root directory
  // without presets yet gets its presets directory with the first save.
  mkdir(host->presetsDir.c_str(), 0777);
  mkdir(bankDir.c_str(), 0777);

  durableFile out(path);
  if (!out.stream()) {
    reportCannotSave(host, path);
    return false;
  }
  std::FILE* f = out.stream();
  if (!description.empty()) std::fprintf(f, "#%s\n", description.c_str());

  std::vector<pendingState> states;
  std::vector<effectInstance*> runaways;
  long long stateTotal = 0;
  for (int i = 0; i < queueLength(host); i++) {
    effectInstance* fx = host->queue[i];
    std::fputs(effectLineText(*fx, i == host->selectedEffect).c_str(), f);
    std::fputs(sliderLineText(*fx).c_str(), f);
    if (!saveState || !fx->serializeCode) continue;
    pendingState done;
    bool stopped = false;
    stateTotal += writeStateFile(fx, presetStatePath(path, i), &done, &stopped);
    if (!done.tempPath.empty()) states.push_back(done);
    if (stopped) runaways.push_back(fx);
  }
  long presetSize = std::ftell(f);
  if (presetSize < 0) presetSize = 0;

  // A preset that did not reach the disk whole must not replace the old one
  // nor take its state files with it.
  if (!out.close()) {
    for (const pendingState& s : states) std::remove(s.tempPath.c_str());
    reportCannotSave(host, path);
    return false;
  }
  std::set<std::string> keep = {baseNameOf(out.tempPath())};
  for (const pendingState& s : states) keep.insert(baseNameOf(s.tempPath));
  removeOldSlotFiles(bankDir, slot, keep);
  for (const pendingState& s : states) durableRename(s.tempPath, s.finalPath);
  const bool saved = out.commit();
  sync();
  if (!saved) {
    reportCannotSave(host, path);
    return false;
  }

  if (bank != 0 || slot != 0) {
    std::snprintf(host->statusText, sizeof host->statusText, "Saved to preset %c%d (%dKB)",
                  presetBankLetter(bank), slot, static_cast<int>((presetSize + stateTotal) / 1024));
    host->lastPresetBank = static_cast<int8_t>(bank);
    host->lastPresetSlot = static_cast<int8_t>(slot);
    // The title names the last preset with its description; it must be this
    // preset's, not the one loaded before.
    std::snprintf(host->lastPresetDesc, sizeof host->lastPresetDesc, "%s",
                  description.substr(0, kDescriptionMax).c_str());
  }
  // The preset stands, but the player must hear of an effect that went
  // silent while saving more than of the save.
  for (effectInstance* fx : runaways) bypassRunawayEffect(host, fx);
  return true;
}
