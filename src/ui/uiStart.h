// The interface's first screen, once the terminal is up: the last preset is
// restored and the main screen drawn.
#pragma once

struct effectHost;

// Runs with the host lock held and host->screen set.
void uiStart(effectHost* host);
