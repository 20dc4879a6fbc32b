// The oscilloscope view: Ctrl+O opens it; the slider, selection, bypass,
// trigger and preset keys act through it as on the main screen, and any
// other key closes it. The picture is the audio the audio path captured
// last (app/scope.h), drawn by the keyboard pass.
#pragma once

#include <string>

#include "app/scope.h"

struct effectHost;

// Fills out[r * cols + c] for every row r < lines and column c < cols with
// the trace of the first channel of `frames` interleaved frames in format
// bps/nch. Row 0 stands for -1.0 and row lines - 1 for +1.0. Each column
// shows one frame: "-" on a level line, "`" where the trace rises, "," where
// it falls, blanks elsewhere. Does nothing when lines or cols is below 1.
// Worked out apart from any terminal so that the drawing rules can be
// checked on their own.
void scopeRows(const unsigned char* buffer, int frames, int bps, int nch, int lines, int cols,
               char* out);

// The same into a new string, for callers that may allocate.
std::string scopeRowsText(const unsigned char* buffer, int frames, int bps, int nch, int lines,
                          int cols);

// Draws a capture not drawn yet on the host's terminal, one row of
// characters per screen row from screen line 1 on; rows below the screen
// are cut off. Runs with the host lock held; nothing without a screen.
void drawScope(effectHost* host);

void startScope(effectHost* host);
// True for the keys that act without leaving the view.
bool passesThroughScope(int key);
