// The help viewer: a row of page titles, one page of text that scrolls, and
// a note how to return to the editor.
#pragma once

#include "editor/helpState.h"
#include "ui/screenRow.h"

struct effectHost;
class terminalScreen;

// Row 0: each page's title in its share of the width, the shown page
// highlighted and the others bold.
screenRow helpTitleRow(const helpState& state, int cols, const effectHost* host);
// Body row r (1 to lines - 2): the entry r + scroll of the shown page, a
// heading bold and without its mark, cut to cols.
screenRow helpBodyRow(const helpState& state, int r, int lines, int cols);
// The bottom row.
screenRow helpFootRow(const effectHost* host);

void helpDraw(const helpState& state, terminalScreen& screen, const effectHost* host);
// -1 when the user leaves the viewer (ESC or Ctrl+Q), else 0; redraws what
// the key changed.
int helpKey(const helpState& state, int key, terminalScreen& screen, const effectHost* host);
