// Offline rendering: a WAV file through the effect queue into another WAV
// file, as fast as the machine goes, with no sound device and no terminal.
//
//   quarvelle [-root DIR] -render IN.wav OUT.wav [-bufsize BYTES] [-maxmem MB]
//             [-preset XN] [-fx NAME[:b]]... [-slider E.K=VALUE]...
//             [-at SECONDS ACTION]... [-control FILE] [-xfade MS] [-spillover SECONDS]
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/renderControl.h"
#include "app/renderEffects.h"

struct renderJob {
  std::string root;           // empty: the program's own directory
  bool hasRoot = false;
  std::string input, output;
  int bufferBytes = 0;        // 0: 4096 frames per buffer
  long long maxMemBytes = -1; // -1: not given
  renderChain chain;          // -fx and -slider, in order
  int presetBank = -1;        // "-preset XN": loaded first; -1: none
  int presetSlot = 0;
  std::vector<timedAction> control;  // -at and -control, in the order given
  int xfadeMs = 20;
  double spilloverSeconds = 3;
};

// True when the command line asks for a render ("-render" in an option's
// place), so the entry point hands it to renderMain instead of starting the
// interactive program.
bool wantsRender(int argc, const char* const* argv);

// Reads the render command line; false with a one-line reason in *error.
bool parseRenderCommandLine(int argc, const char* const* argv, renderJob* job, std::string* error);

// Runs a whole render; returns the exit status (0 done, 1 failed). Failures
// print one line naming the file and the reason on `errors`. A progress bar
// goes to `progress` when it is a terminal and the input is longer than a
// few seconds.
int runRender(const renderJob& job, std::FILE* errors, std::FILE* progress);

// The entry point's way in: parse, then run.
int renderMain(int argc, const char* const* argv);
