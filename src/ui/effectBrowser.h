// The add-effect browser and its keys: the effect files below effectsDir,
// to add one to the queue, create a new one or remove one.
#pragma once

#include <string>

struct effectHost;

// Draws the browser; with cursorMoved 0 the directory is read again first
// when it changed since the last reading.
void browseEffects(effectHost* host, int cursorMoved);

// The keys of the add-effect browser (modeAddEffect).

// A or Insert on the main screen: the browser opens where it was left.
void openAddEffect(effectHost* host);
void handleAddEffectKey(effectHost* host, int key);

// What the text typed at the add-effect prompt asks for: an effect name,
// then options, each after a ":" — "b" to add it bypassed, a number for its
// queue position (from 1) — as in "chorus:b:3". A leading "+" asks for a
// new effect file of that name.

struct addRequest {
  std::string name;   // before the first ":" (spaces before it dropped), without a create "+"
  bool bypass = false;
  int position = -1;  // queue index asked for, -1 when none
  bool create = false;
};

addRequest parseAddRequest(const std::string& text);

// The y/N question before an effect file is removed (modeRemoveEffectFile).

void handleRemoveEffectFileKey(effectHost* host, int key);
// The browser with the question (Ctrl+L, a new terminal size).
void drawRemoveEffectFileScreen(effectHost* host);

// The file a name typed in the browser stands for: below the directory
// shown, never outside effectsDir; empty when the name climbs out of it.
std::string effectFileToRemove(const effectHost* host, const std::string& name);

// Two typed words switch the quit and writeout locks of an embedded set-up
// on and off from the keyboard: the add-effect prompt tries them when the
// name typed there loads no effect.

// "ZORVK" toggles noQuit, "MELTH" toggles noWriteout (whole word, same
// case); the message saying which way the lock went replaces statusText.
// False, with nothing changed, for any other text.
bool applyLockWord(effectHost* host, const char* typed);
