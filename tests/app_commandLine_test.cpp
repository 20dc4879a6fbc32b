/*
 * Tests the command-line code against argument lists. parseCommandLine fills a commandLine record,
 * and deviceStringOf, settleOutputMode and framesPerCycleFor derive values from it. wantsRender
 * and optionTakesValue decide whether a render was asked for, and parseRenderCommandLine fills a
 * renderJob. The usage text from printUsage is checked against what both parsers accept. The
 * Program tests run the built binary named by QUARVELLE_BIN and compare its streams and exit
 * status, and they skip when that variable is unset.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/render.h"

namespace {

// Puts a program name in front so the options start at argv[1], as in a real argv; args is taken
// by value, so the caller's list is left as it was.
bool parse(std::vector<const char*> args, commandLine* o) {
  args.insert(args.begin(), "quarvelle");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), o);
}

// With no arguments, bufferSize, bufferCount and sleepValue hold -1, which stands for not given,
// the device string falls back to "default", and the unset mode is settled to "portaudio".
TEST(CommandLine, DefaultsWithoutArguments) {
  commandLine o;
  ASSERT_TRUE(parse({}, &o));
  EXPECT_EQ(o.srate, 48000);
  EXPECT_EQ(o.nch, 2);
  EXPECT_EQ(o.bps, 16);
  EXPECT_EQ(o.bufferSize, -1);
  EXPECT_EQ(o.bufferCount, -1);
  EXPECT_EQ(o.sleepValue, -1);
  EXPECT_EQ(o.midiChannel, 0);
  EXPECT_EQ(deviceStringOf(o), "default");
  EXPECT_TRUE(settleOutputMode(&o));
  EXPECT_EQ(o.mode, "portaudio");
}

// A value of 0 keeps the default for -s, -nch and -bps (for example "-s 0" still gives 48000) and
// turns -bufsize and -nbufs back to -1, while "-sleep 0" stays 0; a repeated option keeps its last
// value, and bare flags store 1.
TEST(CommandLine, NumericValues) {
  struct numberCase {
    std::vector<const char*> args;
    // A pointer to member lets one loop check whichever int field a case names, through
    // o.*c.field.
    int commandLine::*field;
    int expect;
  } cases[] = {
      {{"-s", "44100"}, &commandLine::srate, 44100},
      {{"-srate", "96000"}, &commandLine::srate, 96000},
      {{"-s", "0"}, &commandLine::srate, 48000},
      {{"-s", "+22050"}, &commandLine::srate, 22050},
      {{"-s", "2147483647"}, &commandLine::srate, 2147483647},
      {{"-s", "44100", "-srate", "32000"}, &commandLine::srate, 32000},
      {{"-nch", "0"}, &commandLine::nch, 2},
      {{"-nch", "1"}, &commandLine::nch, 1},
      {{"-bps", "0"}, &commandLine::bps, 16},
      {{"-bps", "24"}, &commandLine::bps, 24},
      {{"-bufsize", "0"}, &commandLine::bufferSize, -1},
      {{"-bufsize", "4096"}, &commandLine::bufferSize, 4096},
      {{"-nbufs", "0"}, &commandLine::bufferCount, -1},
      {{"-nbufs", "3"}, &commandLine::bufferCount, 3},
      {{"-sleep", "0"}, &commandLine::sleepValue, 0},
      {{"-sleep", "-4"}, &commandLine::sleepValue, -4},
      {{"-noquit"}, &commandLine::noQuit, 1},
      {{"-nowriteout"}, &commandLine::noWriteout, 1},
      {{"-midi", "16"}, &commandLine::midiChannel, 16},
      {{"-midi", "1", "-midi", "0"}, &commandLine::midiChannel, 0},
  };
  for (auto& c : cases) {
    // The trace shows the option and its first value, or only the option when it is a bare flag.
    SCOPED_TRACE(std::string(c.args[0]) + " " + (c.args.size() > 1 ? c.args[1] : ""));
    commandLine o;
    ASSERT_TRUE(parse(c.args, &o));
    EXPECT_EQ(o.*c.field, c.expect);
  }
}

TEST(CommandLine, StringsFlagsAndLimits) {
  commandLine o;
  ASSERT_TRUE(parse({"-out", "3", "-high", "-duplex", "-mode", "PortAudio", "-foot", "/dev/ttyS0", "-root",
                     "/opt/q", "-infile", "a.wav", "-outfile", "b.wav", "-maxmem", "5"},
                    &o));
  EXPECT_EQ(deviceStringOf(o), "3");
  EXPECT_TRUE(o.high);
  EXPECT_TRUE(o.duplex);
  EXPECT_TRUE(settleOutputMode(&o));
  EXPECT_EQ(o.footPath, "/dev/ttyS0");
  EXPECT_EQ(o.root, "/opt/q");
  EXPECT_EQ(o.inFile, "a.wav");
  EXPECT_EQ(o.outFile, "b.wav");
  // -maxmem counts megabytes of 1,000,000 bytes, so 5 becomes 5000000.
  EXPECT_EQ(o.maxMemBytes, 5000000u);

  commandLine both;
  ASSERT_TRUE(parse({"-in", "2", "-out", "3"}, &both));
  EXPECT_EQ(deviceStringOf(both), "2");  // -out is ignored when -in is there
  commandLine empty;
  // An empty -in value gives an empty device string, not the "default" used when no device option
  // is given.
  ASSERT_TRUE(parse({"-in", ""}, &empty));
  EXPECT_EQ(deviceStringOf(empty), "");

  struct memCase {
    const char* value;
    uint32_t bytes;
  } mem[] = {{"0", 0}, {"1", 1000000}, {"4294", 4294000000u}, {"100000", 4294967295u}};
  for (auto& m : mem) {
    commandLine l;
    ASSERT_TRUE(parse({"-maxmem", m.value}, &l));
    EXPECT_EQ(l.maxMemBytes, m.bytes) << m.value;
  }
}

// -xfade takes whole milliseconds and -spillover takes seconds that may be fractional, such as
// 0.5; the defaults are 20 ms and 3 s.
TEST(CommandLine, CrossfadeAndSpilloverTimes) {
  commandLine defaults;
  ASSERT_TRUE(parse({}, &defaults));
  EXPECT_EQ(defaults.xfadeMs, 20);
  EXPECT_EQ(defaults.spilloverSeconds, 3);
  commandLine o;
  ASSERT_TRUE(parse({"-xfade", "0", "-spillover", "0.5"}, &o));
  EXPECT_EQ(o.xfadeMs, 0);
  EXPECT_EQ(o.spilloverSeconds, 0.5);
  ASSERT_TRUE(parse({"-xfade", "150", "-spillover", "0"}, &o));
  EXPECT_EQ(o.xfadeMs, 150);
  EXPECT_EQ(o.spilloverSeconds, 0);
  // A mistyped time is refused with the reason, not taken as 0.
  for (const std::vector<const char*>& bad : std::vector<std::vector<const char*>>{
           {"-xfade", "-1"}, {"-xfade", "ten"}, {"-xfade", "1.5"}, {"-xfade", ""}, {"-spillover", "-2"},
           {"-spillover", "inf"}, {"-spillover", "3s"}, {"-xfade"}}) {
    SCOPED_TRACE(bad[0]);
    commandLine refused;
    EXPECT_FALSE(parse(bad, &refused));
    // "-xfade" with no value only has to be refused; for the others, rfind(name, 0) == 0 checks
    // that the error text starts with the option's name.
    if (bad.size() > 1) {
      EXPECT_EQ(refused.error.rfind(bad[0], 0), 0u) << refused.error;
    }
  }
}

// The frame count is bytes / 8 (one stereo 32-bit float frame), kept within 32 to 32768, and 0
// when no positive size was given. For example, 1000 gives 125, 255 gives 31, which is raised to
// 32, and 2147483647 gives 268435455, which is lowered to 32768.
TEST(CommandLine, CycleSizeFromTheBufferSize) {
  const int cases[][2] = {{-1, 0}, {0, 0}, {-4096, 0}, {2048, 256}, {1000, 125}, {8, 32}, {255, 32},
                          {262144, 32768}, {2147483647, 32768}};
  for (const auto& c : cases) EXPECT_EQ(framesPerCycleFor(c[0]), c[1]) << c[0];
}

// An option that takes a value consumes the next argument even when it looks like an option, so
// "-noquit" becomes the device string and the flag stays 0.
TEST(CommandLine, OptionValuesAreTakenWhateverTheyAre) {
  commandLine o;
  ASSERT_TRUE(parse({"-in", "-noquit"}, &o));
  EXPECT_EQ(deviceStringOf(o), "-noquit");
  EXPECT_EQ(o.noQuit, 0);
}

// These are refused in turn: a value missing at the end, a value run into its name ("-s48000"), an
// upper-case name, a bare word, an unknown option after a good one, and a lone dash.
TEST(CommandLine, RejectsWhatIsNotAnOption) {
  const std::vector<std::vector<const char*>> bad = {
      {"-s"}, {"-in", "1000", "-srate"}, {"-s48000"}, {"-SRATE", "1"}, {"extra"}, {"-noquit", "-bogus"}, {"-"},
  };
  for (const auto& args : bad) {
    commandLine o;
    EXPECT_FALSE(parse(args, &o)) << args.back();
  }
}

// A value out of range or not a number is refused in one line that names
// the option and the value, by both parsers.
TEST(CommandLine, BadValuesAreNamed) {
  // Each message is "<option> <value>: <reason>", with the value echoed exactly, leading spaces
  // included. A 20-digit -s is refused, while an oversized -maxmem above was clamped. Negative
  // numbers are refused for the counts, but -sleep earlier accepted -4 and wants only a whole
  // number.
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"-midi", "17"}, "-midi 17: not a number from 0 to 16"},
      {{"-midi", "-1"}, "-midi -1: not a number from 0 to 16"},
      {{"-midi", "1x"}, "-midi 1x: not a number from 0 to 16"},
      {{"-s", "abc"}, "-s abc: not a number of 0 or more"},
      {{"-srate", "  22050Hz"}, "-srate   22050Hz: not a number of 0 or more"},
      {{"-s", "-3"}, "-s -3: not a number of 0 or more"},
      {{"-s", ""}, "-s : not a number of 0 or more"},
      {{"-s", "99999999999999999999"}, "-s 99999999999999999999: not a number of 0 or more"},
      {{"-bufsize", "-1"}, "-bufsize -1: not a number of 0 or more"},
      {{"-maxmem", "x"}, "-maxmem x: not a number of 0 or more"},
      {{"-maxmem", "-2"}, "-maxmem -2: not a number of 0 or more"},
      {{"-nbufs", "2.5"}, "-nbufs 2.5: not a number of 0 or more"},
      {{"-nch", "-"}, "-nch -: not a number of 0 or more"},
      {{"-bps", "0x10"}, "-bps 0x10: not a number of 0 or more"},
      {{"-sleep", "soon"}, "-sleep soon: not a whole number"},
      {{"-preset", "33"}, "-preset 33: needs a bank letter and a slot, like A3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1]);
    commandLine o;
    EXPECT_FALSE(parse(c.args, &o));
    EXPECT_EQ(o.error, c.error);
  }
  // The render parser gets program, -render, the two file names, then one option and its value,
  // six arguments in all, and must give the same messages as the interactive parser.
  const struct {
    const char* option;
    const char* value;
    const char* error;
  } render[] = {
      {"-bufsize", "-1", "-bufsize -1: not a number of 0 or more"},
      {"-bufsize", "4k", "-bufsize 4k: not a number of 0 or more"},
      {"-maxmem", "x", "-maxmem x: not a number of 0 or more"},
      {"-preset", "A100", "-preset A100: needs a bank letter and a slot, like A3"},
  };
  for (const auto& c : render) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    const char* args[] = {"quarvelle", "-render", "in.wav", "out.wav", c.option, c.value};
    renderJob job;
    std::string error;
    EXPECT_FALSE(parseRenderCommandLine(6, args, &job, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The render is asked for by "-render" in an option's place only: the value
// of any option that takes one is never it.
TEST(CommandLine, RenderModeSkipsOptionValues) {
  // "-midi -render" uses -render as the MIDI value, so no render; in the last case -fx swallows
  // the first -render and -slider the second.
  const struct {
    std::vector<const char*> args;
    bool render;
  } cases[] = {
      {{"-render", "a", "b"}, true},
      {{"-midi", "-render", "a", "b"}, false},
      {{"-midi", "3", "-render", "a", "b"}, true},
      {{"-in", "-render"}, false},
      {{"-noquit", "-render", "a", "b"}, true},
      {{"-fx", "-render", "-slider", "-render"}, false},
  };
  // Each case is copied, so putting the program name in front does not touch the const table.
  for (auto c : cases) {
    c.args.insert(c.args.begin(), "quarvelle");
    EXPECT_EQ(wantsRender(static_cast<int>(c.args.size()), c.args.data()), c.render) << c.args[1];
  }
  // Every option the interactive parser takes a value for is skipped.
  for (const char* name : {"-s", "-srate", "-mode", "-nch", "-maxmem", "-bps", "-bufsize", "-nbufs", "-sleep",
                           "-out", "-in", "-foot", "-midi", "-root", "-infile", "-outfile", "-fx", "-slider",
                           "-preset"}) {
    // Every option named must report that it takes a value, and a -render right after it must be
    // read as that value.
    EXPECT_TRUE(optionTakesValue(name)) << name;
    const char* args[] = {"quarvelle", name, "-render"};
    EXPECT_FALSE(wantsRender(3, args)) << name;
  }
  // Flags, -render itself and an unknown name such as -x take no value.
  for (const char* name : {"-high", "-noquit", "-nowriteout", "-duplex", "-render", "-x"})
    EXPECT_FALSE(optionTakesValue(name)) << name;
}

// An empty mode or "portaudio" in any letter case is accepted; a leading space or extra characters
// make a mode refused.
TEST(CommandLine, OutputModes) {
  for (const char* ok : {"", "portaudio", "PORTAUDIO", "PortAudio"}) {
    commandLine o;
    o.mode = ok;
    EXPECT_TRUE(settleOutputMode(&o)) << ok;
  }
  for (const char* no : {"coreaudio", "alsa", "portaudio2", " portaudio"}) {
    commandLine o;
    o.mode = no;
    EXPECT_FALSE(settleOutputMode(&o)) << no;
  }
}

// The usage text names only options that work: each one before the render
// section is taken by the interactive parser, each one in that section by
// the render parser, and no option of either parser is left out.
std::string usageText() {
  // open_memstream writes into a malloc'd buffer whose pointer and size are valid after fclose, so
  // the text is copied out and the buffer freed.
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  printUsage(f);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

// A name is a " -" followed by at least one lower-case letter. In the usage text, "  -in <in>"
// yields "-in", "(-bufsize" is skipped because a parenthesis comes before it, and " -- must be" is
// skipped because no letter follows the dashes. A name is kept each time it appears.
std::vector<std::string> optionsNamedIn(const std::string& text) {
  std::vector<std::string> names;
  for (size_t i = 0; (i = text.find(" -", i)) != std::string::npos; i++) {
    size_t end = i + 2;
    while (end < text.size() && std::islower(static_cast<unsigned char>(text[end]))) end++;
    if (end > i + 2) names.push_back(text.substr(i + 1, end - i - 1));
  }
  return names;
}

// A value each option takes; options without one are tried bare first.
const char* sampleValue(const std::string& option) {
  // -preset wants a bank letter and slot, -slider an E.K=value pair, -fx an effect name, -control
  // a readable file, and anything else a plain 1.
  if (option == "-preset") return "A1";
  if (option == "-slider") return "1.1=0";
  if (option == "-fx") return "gain";
  if (option == "-control") return "/dev/null";
  return "1";
}

// Every option named before "Render options" must parse either bare or with its sample value;
// -render is not tried with the interactive parser. The fixed list then checks the other way: each
// option that parser takes must appear in the text.
TEST(CommandLine, UsageTextNamesEveryOptionAndOnlyThose) {
  const std::string usage = usageText();
  const size_t renderPart = usage.find("Render options");
  ASSERT_NE(renderPart, std::string::npos);
  std::vector<std::string> interactive = optionsNamedIn(usage.substr(0, renderPart));
  for (const std::string& name : interactive) {
    if (name == "-render") continue;
    SCOPED_TRACE(name);
    commandLine bare, withValue;
    EXPECT_TRUE(parse({name.c_str()}, &bare) || parse({name.c_str(), sampleValue(name)}, &withValue));
  }
  for (const char* name : {"-s", "-srate", "-mode", "-nch", "-maxmem", "-bps", "-bufsize", "-nbufs", "-sleep",
                           "-out", "-in", "-foot", "-midi", "-root", "-infile", "-outfile", "-fx", "-slider",
                           "-preset", "-xfade", "-spillover", "-high", "-noquit", "-nowriteout", "-duplex"})
    EXPECT_NE(std::find(interactive.begin(), interactive.end(), name), interactive.end()) << name;

  const std::vector<std::string> render = optionsNamedIn(usage.substr(renderPart));
  // Ten names follow "Render options": -root, -preset, -fx, -slider, -maxmem, -xfade, -spillover,
  // -bufsize, -at and -control; "(-render:" in the heading is not counted because a parenthesis
  // comes before it.
  EXPECT_EQ(render.size(), 10u);
  for (const std::string& name : render) {
    SCOPED_TRACE(name);
    std::vector<const char*> args = {"quarvelle", "-render", "in.wav", "out.wav", name.c_str(), sampleValue(name)};
    // -at takes two arguments, the seconds given by sampleValue and an action, so "bypassall" is
    // added.
    if (name == "-at") args.push_back("bypassall");
    renderJob job;
    std::string error;
    EXPECT_TRUE(parseRenderCommandLine(static_cast<int>(args.size()), args.data(), &job, &error)) << error;
  }
}

// The directory is everything before the last slash. A name with no slash, or whose only slash
// leads ("/quarvelle"), gives "", "a//quarvelle" keeps one slash, and null gives "".
TEST(CommandLine, RootDirectoryFromTheProgramPath) {
  struct pathCase {
    const char* argv0;
    const char* dir;
  } cases[] = {
      {"quarvelle", ""}, {"/quarvelle", ""}, {"./quarvelle", "."}, {"/opt/q/bin/quarvelle", "/opt/q/bin"},
      {"a//quarvelle", "a/"}, {nullptr, ""},
  };
  for (auto& c : cases) EXPECT_EQ(programDirectory(c.argv0), c.dir) << (c.argv0 ? c.argv0 : "(null)");
}

// The program itself: what it prints on each stream and how it exits.
struct runResult {
  // Stays -1 when QUARVELLE_BIN is unset or the program did not exit normally.
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the binary in a fresh temporary directory with the typed text as standard input, and
// standard output and error go to files that are read back afterwards; args is pasted into the
// shell command unquoted, so it splits on spaces.
runResult runQuarvelle(const std::string& args, const std::string& typed = "") {
  const char* bin = std::getenv("QUARVELLE_BIN");
  runResult r;
  if (!bin) return r;
  char dir[] = "/tmp/qvcliXXXXXX";
  // mkdtemp replaces the XXXXXX in dir itself and returns that same buffer.
  const std::string d = mkdtemp(dir);
  {
    std::ofstream in(d + "/in");
    in << typed;
  }
  // timeout bounds a run that would otherwise wait at a prompt for input.
  const std::string cmd = "cd '" + d + "' && timeout 20 '" + bin + "' " + args + " <in >out 2>err";
  const int st = std::system(cmd.c_str());
  // Only a normal exit gives a status; a run ended by a signal leaves -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(d + "/out");
  r.err = slurp(d + "/err");
  // The directory and the captured files are removed before the result returns.
  std::system(("rm -rf '" + d + "'").c_str());
  return r;
}

// The exact usage text, which each refused command line must print after the banner line, byte for
// byte.
const char* const kUsage =
    "Usage: quarvelle [-in devno[:inbuf,inch,inch2:outbuf,outch,outch2]] [buffer and format opts]\n"
    "       quarvelle -render <in.wav> <out.wav> [render opts]\n"
    "\n"
    "Additional options:\n"
    "  -in <in>[,<out>][:inbuf,inch,inch2:outbuf,outch,outch2] : the sound device by its number in\n"
    "     the device list, or two (in,out); buffers and channels count from 0. Without -in or\n"
    "     -out the list is shown and a device string asked for\n"
    "  -out <string> : device string used when -in is not given\n"
    "  -foot /dev/ttyS0 : uses Quarvelle Footboard on com1\n"
    "  -midi <X> : listen to MIDI channel <X> only (1-16, or 0 for all)\n"
    "  -root <dir> : use <dir> for effects, data, presets and last_preset\n"
    "  -infile <file.wav> -outfile <file.wav> : input and output of the file device (1001)\n"
    "  -preset <XN> -fx <name[:b]> -slider <E.K=value> : start with these effects, not the last preset\n"
    "  -xfade <ms> : preset switches, bypass, adding and removing effects crossfade over <ms>\n"
    "     milliseconds (default 20; 0 switches at once)\n"
    "  -spillover <s> : after a preset switch the old effects' tails ring on for up to <s> seconds\n"
    "     (default 3; 0 cuts them)\n"
    "  -mode <X> : output mode; only portaudio (in any case) is accepted\n"
    "  -sleep <X> : printed at start-up, otherwise unused\n"
    "  -high, -duplex : only add ' : high' or ' (full duplex)' to the title line\n"
    "\n"
    "Buffer and format options:\n"
    "  -bufsize <X> : use buffer blocks of <X> bytes\n"
    "  -nbufs <X> : use <X> buffers\n"
    "  -s <X> or -srate <X> : use samplerate <X>Hz\n"
    "  -nch <X> : use <X> channels -- must be 1 or 2\n"
    "  -bps <X> : use <X> bits/sample -- must be 16, 24 or 32\n"
    "  (-bufsize counts 8 bytes a frame, stereo 32-bit float, 32 to 32768 frames; a JACK server keeps\n"
    "  its own period. -nbufs, -nch and -bps are accepted but have no effect: the device runs one\n"
    "  buffer of stereo 32-bit float.)\n"
    "\n"
    "Options useful for embedded systems:\n"
    "  -noquit : prevents user quitting\n"
    "  -nowriteout : disables 'W'riteout support\n"
    "  -maxmem <X> : limits user data to <X>mb\n"
    "\n"
    "Render options (-render: in.wav through the effects into out.wav, no sound device, no screen):\n"
    "  -root <dir>, -preset <XN>, -fx <name[:b]>, -slider <E.K=value>, -maxmem <X> : as above\n"
    "  -xfade <ms>, -spillover <s> : as above\n"
    "  -bufsize <X> : bytes of the input's frames per block (default 4096 frames)\n"
    "  -at <seconds> <action> : do the action that far into the input (repeatable; the action is\n"
    "     one argument, e.g. \"preset A3\"). Actions: preset <XN>, slider <E.K=value>, bypass <E>,\n"
    "     bypassall, fx <name[:b][:N]>, remove <E>, trigger <N> (E, K, N from 1; triggers 0-9);\n"
    "     actions at one time run in the order given\n"
    "  -control <file> : one '<seconds> <action>' a line; # starts a comment, blank lines are skipped\n"
    "  Any other option is refused.\n";

// Each refused command line exits with status 1, writes nothing to standard error, and prints a
// first line starting with the version banner and then the usage text; a refused -mode first
// echoes the mode it was given.
TEST(Program, UsageTextAndExitStatus) {
  if (!std::getenv("QUARVELLE_BIN")) GTEST_SKIP() << "QUARVELLE_BIN not set";
  struct usageCase {
    const char* args;
    const char* before;  // printed between the banner and the usage text
  } cases[] = {
      {"-s", ""},
      {"-in 1000 -bogus", ""},
      {"-SRATE 1", ""},
      {"-mode alsa", "Using output mode: 'alsa'\n"},
      {"-mode coreaudio -in 1000", "Using output mode: 'coreaudio'\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    runResult r = runQuarvelle(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // The check starts after the first newline, so only the banner line is allowed to vary past
    // its first 16 characters.
    const size_t eol = r.out.find('\n');
    ASSERT_NE(eol, std::string::npos);
    EXPECT_EQ(r.out.substr(0, 16), "Quarvelle v0.991");
    EXPECT_EQ(r.out.substr(eol + 1), std::string(c.before) + kUsage);
  }
}

// A refused value ends the program at once with one line naming it; a render
// command line does the same.
TEST(Program, BadValuesEndItWithOneLine) {
  // Status 1, exactly one "quarvelle: "-prefixed line on standard error, and no usage text on
  // standard output.
  if (!std::getenv("QUARVELLE_BIN")) GTEST_SKIP() << "QUARVELLE_BIN not set";
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"-midi 17", "quarvelle: -midi 17: not a number from 0 to 16\n"},
      {"-s abc -in 1000", "quarvelle: -s abc: not a number of 0 or more\n"},
      {"-bufsize -1", "quarvelle: -bufsize -1: not a number of 0 or more\n"},
      {"-maxmem x", "quarvelle: -maxmem x: not a number of 0 or more\n"},
      {"-render in.wav out.wav -bufsize -1", "quarvelle: -bufsize -1: not a number of 0 or more\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    runResult r = runQuarvelle(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.find("Usage"), std::string::npos);
  }
}

// With no device chosen, the device list includes the null (1000) and file (1001) devices, and
// output ends with the prompt "Enter driver index string now: ", which is 31 characters with no
// newline, because the empty input gives no answer.
TEST(Program, ConsoleOfAFailedOpenHasNoNoise) {
  if (!std::getenv("QUARVELLE_BIN")) GTEST_SKIP() << "QUARVELLE_BIN not set";
  // No device given and nothing typed: the list, the prompt, exit status 1,
  // and nothing from the sound libraries on standard error.
  runResult r = runQuarvelle("-mode PORTAUDIO");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Using output mode: 'PORTAUDIO'\nOpening PortAudio for readwrite\nPortAudio device list:\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("  1000: 'null'\n  1001: 'file'\nYou need to specify a device index to use!\n"),
            std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 31), "Enter driver index string now: ");
  // A device that does not exist.
  r = runQuarvelle("-in 999");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Device has no Output buffers! Invalid device?\n"), std::string::npos);
}

}  // namespace
