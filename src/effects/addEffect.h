// Adding an effect to the running queue, as the add-effect browser (and a
// live "-fx") does: the file is read and compiled without the host lock,
// and only the insertion happens under it.
#pragma once

#include <string>

struct effectHost;
struct effectInstance;

// Loads name (relative to effectsDir; with create a missing file is made
// from the new-effect template) and inserts it at position, clamped to
// 0..queue length, bypassed when asked. Returns the effect, now in the
// queue, or nullptr with the loader's message in statusText.
//
// Caller holds the host lock (a keyboard pass, with host->passLock
// published), or no audio runs. The pass's hold is given up while the file
// is read and compiled and is held again on return: the queue and the
// effects may have been processed meanwhile, but only this thread changes
// the queue.
effectInstance* addEffect(effectHost* host, const std::string& name, int position, bool bypassed, bool create);
