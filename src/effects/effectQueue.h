// Changes to the effect chain made by the keyboard commands, always under
// the host lock so the audio thread never sees a half-changed queue.
#pragma once

struct effectHost;
struct effectInstance;

// Inserts fx at position (clamped to 0..length); the queue owns it after.
void queueInsert(effectHost* host, int position, effectInstance* fx);
// Frees the effect at position; false when there is none. Inside a keyboard
// pass the freeing happens with the pass's hold on the lock given up.
bool queueRemove(effectHost* host, int position);
// Exchange with the neighbour before/after; false when there is none.
bool queueMoveUp(effectHost* host, int position);
bool queueMoveDown(effectHost* host, int position);
// Flips the effect's bypass; false when there is no effect at position.
bool queueBypass(effectHost* host, int position);
