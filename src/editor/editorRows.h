// The rows of the editor screen as text and attributes, composed without a
// terminal: the title, one text line (with the selection or syntax
// colours), the key legend with the status text, prompts and messages.
#pragma once

#include <string>

#include "editor/effectEditor.h"
#include "ui/screenRow.h"

// Column of the status text on the bottom row, counted from the right edge.
constexpr int kStatusFromRight = 28;

// Row 0: "Editing effect: " or "Editing data file: " and the path; a path
// too long for the row shows "..." and its end.
screenRow editorTitleRow(const effectEditor* ed, int cols);

// Buffer line `line` as shown from the horizontal scroll, at most cols - 1
// characters; an empty row past the end of the text.
screenRow editorTextRow(const effectEditor* ed, int line, int cols);

// The bottom row while editing: the key legend (or the selecting note),
// cleared to the end in the legend's colour.
screenRow editorKeyRow(const effectEditor* ed);

// "Line %d/%d, Col %d [INS]" and the marks for auto recompile and unsaved
// changes.
std::string editorStatusText(const effectEditor* ed);

// A message on the message row (cut to cols - 2) or, for "", a blank row.
screenRow editorMessageRow(const effectEditor* ed, const std::string& text, int cols);

// A prompt on the bottom row: its question and what the user has typed.
screenRow editorPromptRow(const effectEditor* ed, const std::string& prompt, const std::string& typed);

// The bottom row's prompt text for the state the editor is in ("" while
// editing or in help), and the text typed into it.
std::string editorPromptText(const effectEditor* ed);
std::string editorPromptInput(const effectEditor* ed);
