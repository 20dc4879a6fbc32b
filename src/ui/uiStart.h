// The interface's first screen, once the terminal is up: the last preset is
// restored and the main screen drawn.
#pragma once

struct effectHost;

// Runs with the host lock held and host->ui->screen set. restoreLastPreset
// false keeps the queue the command line set up.
void uiStart(effectHost* host, bool restoreLastPreset);
