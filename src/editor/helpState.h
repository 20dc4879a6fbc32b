// The help viewer's model: a set of fixed pages (the effect editor's four or
// the data-file editor's two) and the page and scroll positions, which are
// shared by both sets and kept for the life of the process, so the viewer
// reopens where the user left it, also in a later editor.
#pragma once

#include <array>
#include <span>
#include <string_view>

// Entry 0 is the title, shown only in the title row; the body follows. A
// body line that begins with "!" is a heading, shown bold without the "!".
using helpPage = std::span<const char* const>;

constexpr int kHelpMaxPages = 4;

struct helpState {
  int pageCount = 0;
  std::array<helpPage, kHelpMaxPages> pages{};
};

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
