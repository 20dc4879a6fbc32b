/*
 * Brings file sliders up to date before @slider runs. Each named file slider rereads its directory
 * when due, applies any pending selection, and clamps its variable to a list index plus
 * fileToggle. applySliderChange wraps this, and any pending @init, in one watchdog run, and
 * bypasses the effect when that run times out. listFileSliderDir fills a slider's fileList
 * recursively, rereadList sorts that list without case and finds the file that was current, and
 * matchSelection resolves a typed name against the list. The variable always ends as index +
 * fileToggle, so flipping the toggle changes the value even when the index does not.
 */
#include "effects/updateSliders.h"

#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/watchdog.h"
#include "vm/toInt32.h"
#include "vm/vm.h"
#include "vm/vmStop.h"

namespace {

// Passes the byte through unsigned char, so that bytes above 127 never reach tolower as negative
// values.
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return folded(x) < folded(y); });
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return folded(x) == folded(y); });
}

bool isDataFileName(const std::string& name) {
  // At least one character must come before the four-character extension, so a bare ".wav" is
  // refused.
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = folded(c);
  return ext == ".wav" || ext == ".txt" || ext == ".ogg" || ext == ".raw";
}

// Reads the slider's directory anew and moves from the file that was current
// toward the direction the value went.
void rereadList(effectInstance* fx, int k, double& value) {
  sliderDef& s = fx->sliders[k];
  std::string kept;
  // The current file is remembered by name, because clearing and re-sorting the list can move its
  // index. An out-of-range currentFile leaves nothing to look for.
  if (s.currentFile >= 0 && s.currentFile < static_cast<int>(s.fileList.size()))
    kept = s.fileList[s.currentFile];
  s.fileList.clear();
  s.currentFile = -1;
  // Without a host, the directory is taken relative to the working directory, under data/.
  const std::string dataDir = fx->host ? fx->host->dataDir : std::string("data");
  listFileSliderDir(fx, k, dataDir + "/" + s.fileDir, "");
  if (s.fileList.empty()) return;
  // A stable sort keeps readdir's order among names that differ only in case.
  std::stable_sort(s.fileList.begin(), s.fileList.end(), lessIgnoringCase);
  for (size_t a = 0; a < s.fileList.size(); a++) {
    if (!equalIgnoringCase(s.fileList[a], kept)) continue;
    // With fileToggle 0, a value of 3 gives d = 3 and selects the entry after the kept file. A
    // value of 0 selects the entry before it, and a value between the two stays on it.
    const double d = value - s.fileToggle;
    int index = static_cast<int>(a);
    if (d >= 0.9999) index++;
    else if (d <= 0.00001) index--;
    // The index may now be -1 or one past the end; updateFileSlider clamps it afterwards.
    value = index + s.fileToggle;
    break;
  }
}

void updateFileSlider(effectInstance* fx, int k) {
  sliderDef& s = fx->sliders[k];
  if (!s.variable) return;
  double value = *s.variable;
  const double start = value;
  bool changed = false;

  // The first update only arms the reread. From then on, every update rereads the directory until
  // listFileSliderDir finds a data file and sets listRead.
  if (s.listState == listUnread) {
    s.listState = listReadAtNextChange;  // the next change reads the directory
  } else if (s.listState == listReadAtNextChange) {
    rereadList(fx, k, value);
    changed = true;
  }

  // A pending selection overrides the reread's result. A name that matches nothing leaves the
  // value as it was, but still counts as a change.
  if (s.hasPendingSelection) {
    const int e = matchSelection(s.fileList, s.pendingSelection);
    if (e >= 0) value = e + s.fileToggle;
    changed = true;
  }

  // Effect code reopens its file when the value changes; the toggle makes it
  // change even when the index stays the same.
  if (changed && toInt32(value) == toInt32(start)) {
    // Example: index 2 with toggle 0 gives a value of 2. Flipping the toggle to 1 makes the value
    // 3, which below still yields index 2 while differing from the starting value.
    const int old = s.fileToggle;
    s.fileToggle = 1 - old;
    value += s.fileToggle - old;
  }

  const int count = static_cast<int>(s.fileList.size());
  int64_t index = static_cast<int64_t>(toInt32(value + 0.0001)) - s.fileToggle;
  if (index < 0) index = 0;
  // With an empty list, count - 1 is -1, so index ends at -1, currentFile becomes -1 and the
  // variable becomes fileToggle - 1.
  if (index > count - 1) index = count - 1;
  *s.variable = static_cast<double>(index + s.fileToggle);
  s.currentFile = static_cast<int>(index);
}

}  // namespace

void updateSliders(effectInstance* fx, int mask) {
  // Only sliders 0 to 7 are examined; a mask of -1 has all of their bits set.
  for (int k = 0; k < 8; k++)
    if ((mask >> k & 1) && fx->sliders[k].isFileSlider) updateFileSlider(fx, k);
  vmExecute(fx->sliderCode);
}

void listFileSliderDir(effectInstance* fx, int slider, const std::string& base,
                       const std::string& rel) {
  // The same eight sliders that updateSliders walks; any other number is ignored.
  if (slider < 0 || slider > 7) return;
  DIR* dir = opendir(rel.empty() ? base.c_str() : (base + "/" + rel).c_str());
  if (!dir) return;
  sliderDef& s = fx->sliders[slider];
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Skipping every name that starts with a dot also skips . and .., which keeps the recursion
    // from climbing back up.
    if (name.empty() || name[0] == '.') continue;
    const std::string path = rel.empty() ? name : rel + "/" + name;
    // Only DT_DIR entries are entered. An entry of any other type, unknown or link included, is
    // listed when its name has a data extension.
    if (entry->d_type == DT_DIR) {
      listFileSliderDir(fx, slider, base, path);
    } else if (isDataFileName(name)) {
      s.fileList.push_back(path);
      s.listState = listRead;
    }
  }
  closedir(dir);
}

void applySliderChange(effectInstance* fx, int mask) {
  // The interface waits for this code: it may take two seconds at most.
  watchdogBegin(kInterfaceBudgetNs);
  // @init runs first, so that @slider sees its initial state. A stop raised during @init, whether
  // a timeout or a halt, skips the slider update.
  if (fx->pendingRuns & kPendingInit) vmExecute(fx->initCode);
  if (!vmStopRequested()) updateSliders(fx, mask);
  const runEnd end = watchdogEnd();
  // The free mark is applied whether the run completed or was stopped.
  if (fx->vm) vmApplyFreeMark(fx->vm);
  fx->pendingRuns = 0;
  // The bypass happens only after watchdogEnd has cleared the stop word, so later runs start
  // clean.
  if (end == runEnd::timedOut) bypassRunawayEffect(fx->host, fx);
}

// Example: "kick" matches "Kick.wav" by the one-extension rule. It does not match "kick.old.wav"
// that way, because of the second dot; that entry only competes with its 4 shared characters.
int matchSelection(const std::vector<std::string>& list, const std::string& name) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t e = 0; e < list.size(); e++) {
    const std::string& entry = list[e];
    size_t i = 0;
    while (i < name.size() && i < entry.size() && folded(name[i]) == folded(entry[i])) i++;
    if (i == name.size()) {
      if (i == entry.size()) return static_cast<int>(e);
      if (entry[i] == '.' && entry.find('.', i + 1) == std::string::npos) return static_cast<int>(e);
    }
    // The strict comparison keeps the first of several equally long matches. An entry that shares
    // no character never replaces -1.
    if (i > bestLength) {
      bestLength = i;
      best = static_cast<int>(e);
    }
  }
  return best;
}
