// The add-effect browser: the effect files below effectsDir, to add one to
// the queue, create a new one or remove one.
#pragma once

struct effectHost;

// Draws the browser; with cursorMoved 0 the directory is read again first
// when it changed since the last reading.
void browseEffects(effectHost* host, int cursorMoved);
