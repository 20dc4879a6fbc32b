// The MIDI bytes of an ALSA sequencer event. The sequencer hands over
// decoded events; turning the ones that matter back into bytes lets them
// take the same road as JACK's (ring, parser, translation).
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

// Writes the note, controller and program events as one channel message
// into out and returns its length (2 or 3); 0 for every other event
// (system exclusive, clock, port and client announcements, ...).
int seqEventBytes(const snd_seq_event_t& event, uint8_t out[3]);
