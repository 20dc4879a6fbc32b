// A terminal that changed size: the current screen is drawn again at the
// new size, with the selection kept in view.
#pragma once

struct effectHost;

void handleResize(effectHost* host);
