// What the loader learns from the lines of one effect file before it touches
// an effect instance: the description, the slider declarations, the data
// file names and the text of each code section. Kept apart from the
// instance so that a reload can decide field by field what to take over.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effectInstance.h"

struct sliderParse {
  std::string description;        // at most 63 characters; empty: undefined
  double defaultValue = 1.0;
  double min = 0, max = 0, increment = 0;
  bool hasIncrement = false;
  bool isPath = false;
  std::string pathDir;            // relative to dataDir, "/"-terminated unless empty
  std::string defaultFile;
  std::vector<std::string> valueNames;
  std::string templateText;       // the "@template slider N" section
};

// Where ordinary lines go: nowhere, one of the five code sections (by
// sectionIndex), or the template of one slider.
enum { kParseNoSection = -1, kParseTemplate0 = 100 };

struct effectParse {
  std::array<sliderParse, 8> sliders;
  std::string description;        // at most 511 characters
  std::vector<std::string> fileNames;
  std::array<std::string, 5> sectionText;       // indexed by sectionIndex
  std::array<int, 5> sectionLine{-1, -1, -1, -1, -1};  // first directive's line
  int current = kParseNoSection;
  int lineNumber = 0;
  std::vector<std::string> messages;            // warnings in the order met
};

// Parses one delivered line (its line feed included when it had one) and
// counts it.
void parseEffectLine(effectParse& parse, std::string_view line);
// Parses delivered lines in order, from a fresh parse state.
effectParse parseEffectLines(const std::vector<std::string>& lines);

// The open editor's buffer as the loader reads it: its lines in order,
// without line ends.
using editorLineList = std::vector<std::string>;

// The lines the parser gets from a file: pieces of at most 1023 characters,
// each with its line ends replaced by one line feed.
std::vector<std::string> readEffectFileLines(FILE* file);
// The lines the parser gets from the editor: pieces of at most 1022
// characters, the line feed after the last piece of each line.
std::vector<std::string> editorEffectLines(const editorLineList& lines);
