// The first effects of a live session named on the command line, in place
// of the last preset: a player opening a set with a chosen preset, or a
// script starting a fixed chain.
#pragma once

#include <cstdio>

struct commandLine;
struct effectHost;

// "-preset XN" is loaded first (its bank becomes the current one), each
// "-fx NAME[:b]" is appended, then each "-slider E.K=VALUE" is applied. The
// first message of those loads is left in statusText for the first screen.
// False, with the reason printed on errors, when an effect cannot be found
// or a slider setting names no slider. Runs with the host lock held.
bool setUpStartChain(effectHost* host, const commandLine& options, std::FILE* errors);
