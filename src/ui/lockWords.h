// Two typed words switch the quit and writeout locks of an embedded set-up
// on and off from the keyboard: the add-effect prompt tries them when the
// name typed there loads no effect.
#pragma once

struct effectHost;

// "ZORVK" toggles noQuit, "MELTH" toggles noWriteout (whole word, same
// case); the message saying which way the lock went replaces statusText.
// False, with nothing changed, for any other text.
bool applyLockWord(effectHost* host, const char* typed);
