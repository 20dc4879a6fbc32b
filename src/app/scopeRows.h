// The oscilloscope's picture as plain characters, worked out apart from any
// terminal so that the drawing rules can be checked on their own. The
// terminal view only prints the rows this produces.
#pragma once

#include <string>

// Frames read at most for one picture.
constexpr int kScopeMaxFrames = 4096;

// Fills out[r * cols + c] for every row r < lines and column c < cols with
// the trace of the first channel of `frames` interleaved frames in format
// bps/nch. Row 0 stands for -1.0 and row lines - 1 for +1.0. Each column
// shows one frame: "-" on a level line, "`" where the trace rises, "," where
// it falls, blanks elsewhere. Does nothing when lines or cols is below 1.
void scopeRows(const unsigned char* buffer, int frames, int bps, int nch, int lines, int cols,
               char* out);

// The same into a new string, for callers that may allocate.
std::string scopeRowsText(const unsigned char* buffer, int frames, int bps, int nch, int lines,
                          int cols);
