// Bringing the selected effect into view on the main screen.
#pragma once

struct effectHost;

// Moves firstVisible until the selected effect is drawn, redrawing the main
// screen at most passes times.
void scrollToSelection(effectHost* host, int passes);
