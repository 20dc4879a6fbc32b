// The host's code for the samples of its buffers (its bps): the bit count
// of signed integers, and one past 32 for 32-bit float, so that the code
// still tells the bytes of a sample (bps / 8) and a float from an integer
// (its lowest bit).
#pragma once

enum sampleFormat : int { kSamplePcm16 = 16, kSamplePcm24 = 24, kSamplePcm32 = 32, kSampleFloat = 33 };
