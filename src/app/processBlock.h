// Every device buffer passes through the effect chain here, on the audio
// thread, under the host lock.
#pragma once

struct effectHost;

// buffer holds interleaved frames in the host's format (srate, nch, bps);
// size is its length in bytes. The streamer always hands stereo float (kSampleFloat).
void processBlock(effectHost* host, void* buffer, int size);
// Draws the oscilloscope view when it is on screen and due.
void scopeTick(effectHost* host, void* buffer, int size);

// Runs one interleaved stereo float block of size bytes through the host's
// effect chain; nothing while there is no host.
void audioCallback(float* buffer, int size);
