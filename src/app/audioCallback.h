#pragma once

// Runs one interleaved stereo float block of size bytes through the host's
// effect chain; nothing while there is no host.
void audioCallback(float* buffer, int size);
