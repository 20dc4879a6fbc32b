// One pass of the interface: redraws what the audio side and effect code
// changed, reads up to 16 keys and hands each to the current mode.
#pragma once

struct effectHost;

// Runs with the host lock held for the whole pass (published as
// host->passLock); nothing while the interface is down.
void uiStep(effectHost* host, int refresh);

// Forgets a half-read escape sequence (for tests, which start each case
// from a clean keyboard).
void resetKeyDecoder();
