// Which controller turns which knob. A controller moves at most one knob;
// several controllers may move the same knob. The map lives in the text
// file "midi_map" in the root directory, one "controller knob" pair a line;
// without the file, controllers 21 to 28 turn knobs 1 to 8 (the block of
// eight knobs many controllers send by default).
#pragma once

#include <array>
#include <string>

constexpr int kMidiKnobs = 8;  // knobs 1 to 8, as on the footboard

class midiMap {
 public:
  // The default map.
  midiMap();

  // The knob of a controller, 0 when it turns none.
  int knobOf(int controller) const;
  // Maps a controller to knob (0 unmaps it); false for a controller that
  // cannot be mapped or a knob outside 0 to 8.
  bool assign(int controller, int knob);
  void clear() { knob_.fill(0); }

  // Lines of "controller knob" (carriage returns, blank lines and lines
  // beginning with "#" allowed); a line that is not two numbers in range is
  // skipped and counted in *badLines.
  static midiMap parse(const std::string& text, int* badLines = nullptr);
  // One "controller knob" line per mapped controller, in controller order.
  std::string format() const;

 private:
  std::array<unsigned char, 128> knob_{};
};

// Bank Select (0 and its low byte 32) and the channel mode messages
// (120 to 127: all notes off, reset and the like) are not knobs.
bool isMappableController(int controller);

std::string midiMapPath(const std::string& rootDir);
struct midiMapFile {
  midiMap map;            // the default map when there is no file
  bool readable = true;   // false: a file is there but could not be read
  std::string problem;    // what went wrong, empty when nothing did
};

// The map in the file at path. A file that cannot be read leaves the
// default map (and must not be overwritten: the user's map is in it);
// lines that make no sense are skipped and counted in problem.
midiMapFile loadMidiMap(const std::string& path);
// Replaces the file at once: it holds either the old map or the new one,
// whatever happens while it is written. False when it cannot be written.
bool saveMidiMap(const std::string& path, const midiMap& map);
