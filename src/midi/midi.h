// MIDI control, a third way (beside the keyboard and the footboard) to turn
// knobs, pick presets and fire triggers. Events arrive on a JACK MIDI port
// and on an ALSA sequencer port, whichever the machine offers; the
// interface pass acts on them.
#pragma once

struct effectHost;

// Reads the controller map from the root directory and opens the inputs,
// listening to channel 1 to 16 (0: all); reports on standard output what
// it opened. Call before the interface starts.
void midiOpen(effectHost* host, int channel);
// Closes the inputs; nothing reaches the program afterwards.
void midiClose();
// Acts on the events that arrived since the last pass; does nothing while
// MIDI is closed. Runs inside the interface pass, with the host lock held.
void midiPoll(effectHost* host);
