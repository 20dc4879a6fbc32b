// Timed control of a render: actions at given times into the input, each
// applied at its exact frame through the operations the keys use, so that a
// preset switch, a bypass or a knob turn can be heard and measured offline,
// the same way every time.
//
//   -at SECONDS ACTION      one action; ACTION is a single argument
//   -control FILE           one "SECONDS ACTION" a line; "#" starts a
//                           comment, blank lines are skipped
//
// The actions (E, K and N count from 1, triggers from 0):
//
//   preset XN               load preset XN, as its preset key does
//   slider E.K=VALUE        set slider K of effect E, as typing the value does
//   bypass E                flip effect E's bypass
//   bypassall               flip the bypass of the whole queue
//   fx NAME[:b][:N]         add an effect (bypassed with :b) at position N,
//                           as the add-effect browser does; without :N at
//                           the end of the queue
//   remove E                remove effect E
//   trigger N               fire trigger N (0 to 9)
//
// Reading the text into a list of actions is kept apart from applying them:
// a recorded performance is the same list.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct effectHost;

enum class controlKind { preset, slider, bypass, bypassAll, addEffect, remove, trigger };

struct controlAction {
  controlKind kind = controlKind::bypassAll;
  int bank = 0, slot = 0;  // preset
  int effect = 0;          // slider, bypass, remove: from 1
  int slider = 0;          // slider: from 1
  double value = 0;        // slider
  std::string name;        // fx: the effect, relative to the effects directory
  bool bypassed = false;   // fx: ":b"
  int position = 0;        // fx: ":N", from 1; 0: the end of the queue
  int trigger = 0;         // trigger: 0 to 9
};

struct timedAction {
  double seconds = 0;
  controlAction action;
  std::string origin;  // "FILE: line N" or "-at SECONDS ACTION", for messages
};

// One action as written (no time); false with the reason in *error.
bool parseControlAction(const std::string& text, controlAction* action, std::string* error);

// A time in seconds: a finite decimal number, 0 or more, nothing else.
bool parseControlSeconds(const std::string& text, double* seconds, std::string* error);

// The lines of a control file, appended to *list in their order; false with
// "line N: reason" in *error for the first bad line.
bool parseControlText(const std::string& text, const std::string& fileName, std::vector<timedAction>* list,
                      std::string* error);

// The options' forms: "-at SECONDS ACTION" and "-control FILE" (read whole).
bool parseControlAt(const std::string& seconds, const std::string& action, std::vector<timedAction>* list,
                    std::string* error);
bool readControlFile(const std::string& path, std::vector<timedAction>* list, std::string* error);

// The list in the order it runs: by time, and in the order given at one
// time.
std::vector<timedAction> controlSchedule(const std::vector<timedAction>& list);

// Walks the schedule over the shape the queue will have (presets and
// effects prepared and let go again, nothing of them run), so that an
// action naming an effect or slider that will not be there, or an effect
// that cannot be found, ends the render before it starts. False with
// "ORIGIN: reason" in *error.
bool checkControlSchedule(effectHost* host, const std::vector<timedAction>& schedule, std::string* error);

// Applies one action to the host's queue now, between two blocks. False
// with the reason in *error when what it names is not there (an effect
// that failed to load since the check).
bool applyControlAction(effectHost* host, const controlAction& action, std::string* error);
