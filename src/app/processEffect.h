// Runs one effect over one chunk of audio: pending work first, then @block,
// then @sample for every frame, reading and writing the buffer or the host's
// work buffer as its place in the chain says.
#pragma once

#include <span>

struct effectInstance;

// Chain flags: the first active effect reads the buffer, the last one writes
// it back; effects in between pass doubles in the work buffer.
enum chainFlag { kChainFirst = 1, kChainLast = 2 };

// chunk holds `bytes` of interleaved frames in the effect's own format.
// workBuf is the host's work buffer (at least frames x nch doubles).
// trigger comes in as left by the previous effect and goes out as this
// effect left it.
void processEffect(effectInstance* fx, unsigned char* chunk, int bytes, std::span<double> workBuf,
                   int flags, double& trigger);
