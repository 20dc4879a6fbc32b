// The oscilloscope view: a picture of the audio just processed, drawn from
// the audio thread about 30 times a second of audio while the view is shown.
#pragma once

struct effectHost;

// The uiMode value of the oscilloscope view.
constexpr int kUiModeScope = 8;

// What drawScope needs of the terminal; the terminal front end installs it.
// Without one, drawScope draws nothing.
struct scopeScreen {
  void (*size)(int* lines, int* cols);
  // Prints `count` characters at the start of screen line `line`.
  void (*printRow)(int line, const char* text, int count);
};
void setScopeScreen(const scopeScreen* screen);

// Draws the first channel of up to 4096 frames, one row of characters per
// screen row from screen line 1 on; rows below the screen are cut off. Runs
// with the host lock held.
void drawScope(effectHost* host, const unsigned char* buffer, int frames, int bps, int nch);
