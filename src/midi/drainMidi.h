// The interface pass's share of MIDI: read what the inputs delivered since
// the last pass and act on it, with the host lock held.
#pragma once

struct effectHost;
struct midiControl;

// Takes at most a bounded amount from each input per pass, so a flood of
// controller data cannot hold the lock for long; the rest waits for the
// next pass.
void drainMidi(effectHost* host, midiControl* control);
