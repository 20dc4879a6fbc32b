/*
 * Reads the command line into a commandLine record and supplies the helpers the start-up code
 * needs. parseCommandLine walks the arguments left to right: flags take no value, and every other
 * option must appear in optionTakesValue and consumes the next argument. Each value is then
 * checked by parseIntegerOption, parseCrossfadeMs or parseSpilloverSeconds, by the preset name
 * parser, or by the render effect parser. A refused value leaves a message in error, while an
 * unknown option leaves error empty so that the caller shows the usage text. The rest turn the
 * options into a device string, an output mode, frames per cycle or a directory.
 */
#include "app/commandLine.h"

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/presetLoad.h"

// A value is refused in three cases: it is empty after the sign, it has any non-digit, or it falls
// outside min..max. For example, "-12" with min 0 yields "-nch -12: not a number of 0 or more".
bool parseIntegerOption(const char* name, const char* value, int min, int max, int* out, std::string* error) {
  const char* p = value;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') p++;
  bool digits = *p != 0;
  long long v = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') digits = false;
    else if (v <= INT_MAX) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (digits && v >= min && v <= max) {
    *out = static_cast<int>(v);
    return true;
  }
  std::string range = min == INT_MIN && max == INT_MAX ? "a whole number"
                      : max == INT_MAX ? "a number of " + std::to_string(min) + " or more"
                                       : "a number from " + std::to_string(min) + " to " + std::to_string(max);
  *error = std::string(name) + " " + value + ": not " + range;
  return false;
}

// Matching is exact and case-sensitive, and the next argument is taken whatever it is, so "-in
// -high" makes "-high" the device string.
bool optionTakesValue(const char* name) {
  static const char* const withValue[] = {"-s",   "-srate", "-mode", "-nch",    "-maxmem",  "-bps",    "-bufsize",
                                          "-nbufs", "-sleep", "-out", "-in",   "-foot",    "-midi",   "-root",
                                          "-infile", "-outfile", "-fx", "-slider", "-preset", "-xfade",
                                          "-spillover"};
  for (const char* option : withValue)
    if (std::strcmp(name, option) == 0) return true;
  return false;
}

bool parseCrossfadeMs(const char* text, int* ms, std::string* error) {
  const char* p = text;
  while (*p >= '0' && *p <= '9') p++;
  // Digits only, with no sign, unit or space, and at most six of them, so atoi sees at most 999999
  // and cannot overflow. For example, "20ms" is refused.
  if (p == text || *p || p - text > 6) {
    *error = std::string("-xfade needs whole milliseconds, 0 or more, not '") + text + "'";
    return false;
  }
  *ms = std::atoi(text);
  return true;
}

bool parseSpilloverSeconds(const char* text, double* seconds, std::string* error) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Only digits and dots are allowed, so signs, exponents, spaces, "inf" and "nan" are refused
  // before strtod's result counts. "1.2.3" is also refused, because strtod stops at the second dot
  // and leaves *end set.
  const bool plain = *text && std::strspn(text, "0123456789.") == std::strlen(text);
  if (!plain || *end || errno == ERANGE || !std::isfinite(v)) {
    *error = std::string("-spillover needs seconds, 0 or more, not '") + text + "'";
    return false;
  }
  *seconds = v;
  return true;
}

bool parseCommandLine(int argc, const char* const* argv, commandLine* o) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    auto is = [a](const char* name) { return std::strcmp(a, name) == 0; };
    // Options without a value.
    if (is("-high")) { o->high = true; continue; }
    if (is("-noquit")) { o->noQuit = 1; continue; }
    if (is("-nowriteout")) { o->noWriteout = 1; continue; }
    if (is("-duplex")) { o->duplex = true; continue; }
    // An unknown name, or a value option given last, returns false with error left empty, which
    // makes the caller print the usage text.
    if (!optionTakesValue(a) || i + 1 >= argc) return false;
    const char* v = argv[++i];
    // Numbers are whole and in range, or refused with the option named.
    int n = 0;
    auto number = [&](int min, int max) { return parseIntegerOption(a, v, min, max, &n, &o->error); };
    if (is("-s") || is("-srate")) {
      if (!number(0, INT_MAX)) return false;
      // For -srate, -nch, -bps, -bufsize and -nbufs, 0 is accepted and means that option's
      // default.
      o->srate = n ? n : 48000;
    } else if (is("-mode")) o->mode = v;
    else if (is("-nch")) {
      if (!number(0, INT_MAX)) return false;
      o->nch = n ? n : 2;
    } else if (is("-maxmem")) {
      if (!number(0, INT_MAX)) return false;
      // Megabytes; a limit past what 32 bits hold is as good as none.
      const long long bytes = static_cast<long long>(n) * 1000000;
      o->hasMaxMem = true;
      o->maxMemBytes = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    } else if (is("-bps")) {
      if (!number(0, INT_MAX)) return false;
      o->bps = n ? n : 16;
    } else if (is("-bufsize")) {
      if (!number(0, INT_MAX)) return false;
      o->bufferSize = n ? n : -1;
    } else if (is("-nbufs")) {
      if (!number(0, INT_MAX)) return false;
      o->bufferCount = n ? n : -1;
    } else if (is("-sleep")) {
      // -sleep alone accepts negative values, because its value is only printed.
      if (!number(INT_MIN, INT_MAX)) return false;
      o->sleepValue = n;
    } else if (is("-out")) { o->hasOut = true; o->out = v; }
    else if (is("-in")) { o->hasIn = true; o->in = v; }
    else if (is("-foot")) o->footPath = v;
    else if (is("-midi")) {
      // A channel out of range would silently filter everything out.
      if (!number(0, 16)) return false;
      o->midiChannel = n;
    }
    else if (is("-root")) o->root = v;
    else if (is("-infile")) o->inFile = v;
    else if (is("-outfile")) o->outFile = v;
    else if (is("-preset")) {
      // Only a parsed bank and slot are stored. For example, "A3" is accepted, while a value with
      // no slot is refused with a message.
      if (!parsePresetName(v, &o->presetBank, &o->presetSlot)) {
        o->error = std::string("-preset ") + v + ": needs a bank letter and a slot, like A3";
        return false;
      }
    } else if (is("-xfade")) {
      if (!parseCrossfadeMs(v, &o->xfadeMs, &o->error)) return false;
    } else if (is("-spillover")) {
      if (!parseSpilloverSeconds(v, &o->spilloverSeconds, &o->error)) return false;
    } else if (!parseRenderEffectOption(a, v, &o->chain, &o->error)) {
      return false;
    }
  }
  return true;
}

bool hasStartChain(const commandLine& o) {
  // A preset counts when its bank is 0 or more, because -1 means none was given.
  return o.presetBank >= 0 || !o.chain.effects.empty() || !o.chain.sliders.empty();
}

int framesPerCycleFor(int bufferSize) {
  if (bufferSize <= 0) return 0;
  const int frames = bufferSize / 8;
  // For example, 4096 bytes give 512 frames, 100 bytes give 12 frames raised to 32, and 1,000,000
  // bytes give 125000 frames lowered to 32768.
  return frames < 32 ? 32 : frames > 32768 ? 32768 : frames;
}

std::string deviceStringOf(const commandLine& o) {
  // When both options are given, -in wins.
  if (o.hasIn) return o.in;
  if (o.hasOut) return o.out;
  return "default";
}

bool settleOutputMode(commandLine* o) {
  // The default is written back into the record, and the comparison ignores case, so "PortAudio"
  // is accepted.
  if (o->mode.empty()) o->mode = "portaudio";
  return strcasecmp(o->mode.c_str(), "portaudio") == 0;
}

void printUsage(FILE* out) {
  static const char* const lines[] = {
      "Usage: quarvelle [-in devno[:inbuf,inch,inch2:outbuf,outch,outch2]] [buffer and format opts]",
      "       quarvelle -render <in.wav> <out.wav> [render opts]",
      "",
      "Additional options:",
      "  -in <in>[,<out>][:inbuf,inch,inch2:outbuf,outch,outch2] : the sound device by its number in",
      "     the device list, or two (in,out); buffers and channels count from 0. Without -in or",
      "     -out the list is shown and a device string asked for",
      "  -out <string> : device string used when -in is not given",
      "  -foot /dev/ttyS0 : uses Quarvelle Footboard on com1",
      "  -midi <X> : listen to MIDI channel <X> only (1-16, or 0 for all)",
      "  -root <dir> : use <dir> for effects, data, presets and last_preset",
      "  -infile <file.wav> -outfile <file.wav> : input and output of the file device (1001)",
      "  -preset <XN> -fx <name[:b]> -slider <E.K=value> : start with these effects, not the last preset",
      "  -xfade <ms> : preset switches, bypass, adding and removing effects crossfade over <ms>",
      "     milliseconds (default 20; 0 switches at once)",
      "  -spillover <s> : after a preset switch the old effects' tails ring on for up to <s> seconds",
      "     (default 3; 0 cuts them)",
      "  -mode <X> : output mode; only portaudio (in any case) is accepted",
      "  -sleep <X> : printed at start-up, otherwise unused",
      "  -high, -duplex : only add ' : high' or ' (full duplex)' to the title line",
      "",
      "Buffer and format options:",
      "  -bufsize <X> : use buffer blocks of <X> bytes",
      "  -nbufs <X> : use <X> buffers",
      "  -s <X> or -srate <X> : use samplerate <X>Hz",
      "  -nch <X> : use <X> channels -- must be 1 or 2",
      "  -bps <X> : use <X> bits/sample -- must be 16, 24 or 32",
      "  (-bufsize counts 8 bytes a frame, stereo 32-bit float, 32 to 32768 frames; a JACK server keeps",
      "  its own period. -nbufs, -nch and -bps are accepted but have no effect: the device runs one",
      "  buffer of stereo 32-bit float.)",
      "",
      "Options useful for embedded systems:",
      "  -noquit : prevents user quitting",
      "  -nowriteout : disables 'W'riteout support",
      "  -maxmem <X> : limits user data to <X>mb",
      "",
      "Render options (-render: in.wav through the effects into out.wav, no sound device, no screen):",
      "  -root <dir>, -preset <XN>, -fx <name[:b]>, -slider <E.K=value>, -maxmem <X> : as above",
      "  -xfade <ms>, -spillover <s> : as above",
      "  -bufsize <X> : bytes of the input's frames per block (default 4096 frames)",
      "  -at <seconds> <action> : do the action that far into the input (repeatable; the action is",
      "     one argument, e.g. \"preset A3\"). Actions: preset <XN>, slider <E.K=value>, bypass <E>,",
      "     bypassall, fx <name[:b][:N]>, remove <E>, trigger <N> (E, K, N from 1; triggers 0-9);",
      "     actions at one time run in the order given",
      "  -control <file> : one '<seconds> <action>' a line; # starts a comment, blank lines are skipped",
      "  Any other option is refused.",
  };
  for (const char* line : lines) std::fprintf(out, "%s\n", line);
}

std::string programDirectory(const char* argv0) {
  if (!argv0) return "";
  const char* slash = std::strrchr(argv0, '/');
  if (!slash) return "";
  // The result is everything before the last '/', so "./quarvelle" gives "." and "/quarvelle"
  // gives an empty string.
  return std::string(argv0, slash);
}

const char* quarvelleVersion() { return "0.991"; }
