/*
 * Keeps the controller-to-knob table as 128 bytes indexed by controller, with 0 meaning no knob,
 * and moves it to and from a text file of "controller knob" lines. loadMidiMap reads the whole
 * file into a string and hands it to parse. parse starts from an empty map and fills it through
 * assign, so file lines pass the same range checks as learned assignments. saveMidiMap writes
 * format's text through durableFile and returns what commit reports.
 */
#include "midi/midiMap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "effects/durableFile.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"

bool isMappableController(int controller) {
  return controller >= 1 && controller <= 119 && controller != 32;
}

midiMap::midiMap() {
  // k runs 1 to 8, so knob 1 lands on controller 21 and knob 8 on controller 28.
  for (int k = 1; k <= kMidiKnobs; k++) knob_[20 + k] = static_cast<unsigned char>(k);
}

int midiMap::knobOf(int controller) const {
  return controller >= 0 && controller < 128 ? knob_[controller] : 0;
}

bool midiMap::assign(int controller, int knob) {
  if (!isMappableController(controller) || knob < 0 || knob > kMidiKnobs) return false;
  knob_[controller] = static_cast<unsigned char>(knob);
  return true;
}

namespace {

// A whole decimal number from 0 to 999 and where it ended; false for
// anything else (signs, fractions, letters).
bool readNumber(const char*& p, int* value) {
  while (*p == ' ' || *p == '\t') p++;
  if (*p < '0' || *p > '9') return false;
  int v = 0;
  for (int digits = 0; *p >= '0' && *p <= '9'; p++)
    if (++digits > 3) return false;
    else v = v * 10 + (*p - '0');
  *value = v;
  return true;
}

}  // namespace

midiMap midiMap::parse(const std::string& text, int* badLines) {
  midiMap map;
  // parse clears the default mapping, so a file maps only what it lists; a file of comments alone
  // maps no controller.
  map.clear();
  int bad = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') p++;
    if (*p == 0 || *p == '#') continue;
    int controller = 0, knob = 0;
    // assign accepts knob 0 to unmap, so knob < 1 is tested here to count "21 0" as bad. "*p != 0"
    // rejects trailing text such as "21 3 x". Example: "21 3" maps controller 21 to knob 3.
    if (!readNumber(p, &controller) || !readNumber(p, &knob) || *p != 0 || knob < 1 ||
        !map.assign(controller, knob))
      bad++;
  }
  if (badLines) *badLines = bad;
  return map;
}

std::string midiMap::format() const {
  std::string text;
  for (int c = 0; c < 128; c++)
    if (knob_[c]) text += std::to_string(c) + " " + std::to_string(knob_[c]) + "\n";
  return text;
}

std::string midiMapPath(const std::string& rootDir) { return rootDir + "midi_map"; }

midiMapFile loadMidiMap(const std::string& path) {
  midiMapFile result;
  int failure = 0;
  fileHandle file = openRegularFile(path, openFor::reading, &failure);
  // A missing file is not a problem: the default map is returned, readable stays true and problem
  // stays empty.
  if (!file && failure == ENOENT) return result;
  std::string text;
  if (file) {
    char piece[4096];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file.get())) > 0) text.append(piece, n);
    if (std::ferror(file.get())) failure = errno;
  }
  // Any other open failure, or a read error, keeps the default map and marks the file unreadable.
  if (!file || failure != 0) {
    result.readable = false;
    result.problem = "Cannot read MIDI map '" + path + "': " + fileErrorText(failure);
    return result;
  }
  int bad = 0;
  result.map = midiMap::parse(text, &bad);
  if (bad) result.problem = "Skipped " + std::to_string(bad) + " bad lines in MIDI map '" + path + "'";
  return result;
}

bool saveMidiMap(const std::string& path, const midiMap& map) {
  durableFile file(path);
  if (!file.stream()) return false;
  const std::string text = map.format();
  std::fwrite(text.data(), 1, text.size(), file.stream());
  return file.commit();
}
