// The help viewer: a row of page titles, one page of text that scrolls, and
// a note how to return to the editor. Its model is a set of fixed pages (the
// effect editor's four or the data-file editor's two) and the page and
// scroll positions, which are shared by both sets and kept for the life of
// the process, so the viewer reopens where the user left it, also in a
// later editor.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "ui/screenRow.h"

struct effectHost;
class terminalScreen;

// Entry 0 is the title, shown only in the title row; the body follows. A
// body line that begins with "!" is a heading, shown bold without the "!".
using helpPage = std::span<const char* const>;

constexpr int kHelpMaxPages = 4;

struct helpState {
  int pageCount = 0;
  std::array<helpPage, kHelpMaxPages> pages{};
};

// The fixed pages and the two sets of them: the effect editor shows four
// pages (editor keys, effect file format, code format, language
// reference), the data-file editor two (editor keys, text file format).
extern const helpPage helpEffectControlsPage;  // "Editor Controls"
extern const helpPage helpEffectFormatPage;    // "Effect Format"
extern const helpPage helpCodeFormatPage;      // "Code format"
extern const helpPage helpReferencePage;       // "Reference"
extern const helpPage helpDataControlsPage;    // "Editor Controls"
extern const helpPage helpTextFileFormatPage;  // "Text File Format"

helpState effectHelpSet();
helpState dataFileHelpSet();

// Process-wide positions: the page index, and one scroll position per index.
extern int helpCurrentPage;
extern std::array<int, kHelpMaxPages> helpScroll;
void resetHelpPositions();  // for tests

// The page shown. The index is shared with the effect editor's larger set,
// so a smaller set shows its last page for an index past its pages.
int helpShownPage(const helpState& state);

// Largest scroll position of a page of n entries on a terminal of `lines`
// rows: the last entry then stands on the third row from the bottom and the
// bottom body row is empty. A page shorter than the screen does not scroll.
int helpMaxScroll(int entries, int lines);

// The scroll position of the shown page, kept within that page's range (the
// shared positions may come from a longer page of the other set, or from a
// taller terminal).
int helpShownScroll(const helpState& state, int lines);

// One body row's content: entry e of a page without the heading mark.
struct helpLine {
  std::string_view text;
  bool heading = false;
};
helpLine helpEntry(helpPage page, int entry);

enum class helpAction { none, leave, prevPage, nextPage, lineUp, lineDown, pageUp, pageDown };

// Applies one action to the shared positions. Returns -1 when the user
// leaves the viewer, else 0; *redraw tells whether the view changed.
int helpApply(const helpState& state, helpAction action, int lines, bool* redraw);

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
