// The oscilloscope view: a picture of the audio just processed, drawn from
// the audio thread about 30 times a second of audio while the view is shown.
#pragma once

struct effectHost;

// Draws the first channel of up to 4096 frames on host->screen, one row of
// characters per screen row from screen line 1 on; rows below the screen
// are cut off. Runs with the host lock held; nothing without a screen.
void drawScope(effectHost* host, const unsigned char* buffer, int frames, int bps, int nch);
