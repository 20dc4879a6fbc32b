// The two typed lock words that switch the quit and writeout locks from the
// add-effect prompt, for set-ups without a command line at hand.
#pragma once

struct effectHost;

// Compares name, in full and with case, with the lock words; on a match it
// toggles that lock, reports it in statusText and returns true.
bool applyLockWord(effectHost* host, const char* typed);
