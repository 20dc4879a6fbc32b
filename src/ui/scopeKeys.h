// The oscilloscope view (drawn by the audio side while it is on screen):
// Ctrl+O opens it; the slider, selection, bypass, trigger and preset keys
// act through it as on the main screen, and any other key closes it.
#pragma once

struct effectHost;

void startScope(effectHost* host);
// True for the keys that act without leaving the view.
bool passesThroughScope(int key);
