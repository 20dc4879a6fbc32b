// The options of the command line, read left to right; a later occurrence
// overrides an earlier one, and names match only whole and in their case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/renderEffects.h"

struct commandLine {
  int srate = 48000;
  int nch = 2;
  int bps = 16;
  int bufferSize = -1;   // bytes; -1: the device decides
  int bufferCount = -1;
  int sleepValue = -1;   // -1: none given
  std::string mode;      // empty: "portaudio"
  bool hasIn = false, hasOut = false;
  std::string in, out;
  bool high = false, duplex = false;
  int noQuit = 0, noWriteout = 0;
  bool hasMaxMem = false;
  uint32_t maxMemBytes = 0;  // 0: no limit
  std::string footPath;      // empty: no footboard
  int midiChannel = 0;       // 1 to 16, 0 for all
  std::string root;          // empty: the program's own directory
  std::string inFile, outFile;
  // The first effects, instead of the last preset: "-preset XN" first, then
  // each "-fx NAME[:b]" appended, then each "-slider E.K=VALUE" applied.
  int presetBank = -1;   // -1: none
  int presetSlot = 0;
  renderChain chain;
  int xfadeMs = 20;               // "-xfade MS": how long a switch crossfades
  double spilloverSeconds = 3;    // "-spillover SECONDS": how long tails ring on
  std::string error;     // why a value was refused (empty: the usage text says it)
};

// True when the command line names first effects (-preset, -fx, -slider).
bool hasStartChain(const commandLine& options);

// false when an argument is not an option or an option lacks its value (the
// caller then shows the usage text), or when a value is refused (then
// options->error says which and why).
bool parseCommandLine(int argc, const char* const* argv, commandLine* options);
// Whether the option takes the next argument as its value, whatever that
// argument is (the render's "-render IN OUT" aside).
bool optionTakesValue(const char* name);
// "default" when neither -in nor -out was given.
std::string deviceStringOf(const commandLine& options);
// Fills in "portaudio" for an empty mode; false for any other than
// "portaudio" in any mix of case.
bool settleOutputMode(commandLine* options);
void printUsage(FILE* out);
// Frames per device cycle for a -bufsize of stereo float bytes: 0 (the
// device decides) when none was given, else bytes / 8 kept within what a
// sound device can sensibly run (32 to 32768 frames).
int framesPerCycleFor(int bufferSize);
// An integer option's value: an optional sign and decimal digits, nothing
// else, from min to max. False with "NAME VALUE: why" in *error otherwise.
bool parseIntegerOption(const char* name, const char* value, int min, int max, int* out, std::string* error);
// The values of "-xfade MS" (whole milliseconds) and "-spillover SECONDS"
// (decimal seconds), both 0 or more; false with the reason in *error.
bool parseCrossfadeMs(const char* text, int* ms, std::string* error);
bool parseSpilloverSeconds(const char* text, double* seconds, std::string* error);
// The program's directory from the path it was started by; empty when the
// path has no "/" or nothing is left before the last one.
std::string programDirectory(const char* argv0);

// The program's version, shown in the banner and the usage text.
const char* quarvelleVersion();
