// The render's "-preset XN": a preset named by bank letter and slot, loaded
// into the render's queue exactly as the interface loads it.
#pragma once

#include <cstdio>

struct effectHost;

// "A3", "j10": a bank letter (either case) and a slot of 0 to 99. False for
// anything else.
bool parsePresetName(const char* text, int* bank, int* slot);

// presetLoad, with its one-line result written to messages; the render goes
// on with whatever loaded.
void renderPreset(effectHost* host, int bank, int slot, std::FILE* messages);
