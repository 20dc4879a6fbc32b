// What the two file browsers share: a sorted list of directory entries in
// 40-column cells, one highlighted entry whose name fills the prompt, a
// header, a footer and the prompt row. Entries are texts: "/name" for a
// sub-directory, "/.." for the parent, the bare name for a file.
#pragma once

#include <string>
#include <vector>

#include "ui/screenRow.h"

struct effectHost;

// The sort order of both lists: strcasecmp of the entry texts, so the
// parent comes first, then sub-directories, then files.
int compareNames(const std::string& a, const std::string& b);
void sortBrowseList(std::vector<std::string>& list);

bool isDirectoryEntry(const std::string& entry);
bool isParentEntry(const std::string& entry);

// The entries of dir (its own name is not listed), hidden names left out:
// sub-directories as "/name", files for which keepFile says yes by name.
// Symbolic links count as what they point to.
void listBrowseDirectory(const std::string& dir, bool (*keepFile)(const std::string& name),
                         std::vector<std::string>& list);

// A browse path after navigating by typed (which ends in "/"): "../" goes
// up one level, anything else goes down; "." and ".." inside the text are
// resolved and never climb above the base directory. "" or "a/b/".
std::string navigateBrowsePath(const std::string& path, const std::string& typed);

// "kick.wav" is shown and typed as "kick" in the data browser.
std::string withoutShownExtension(const std::string& name);

// The cell text of an entry: "[name/]", "[<parent>/]" or the file name
// (without its extension when hideExtension), at most 38 characters.
std::string browseEntryLabel(const std::string& entry, bool hideExtension);
// What highlighting an entry puts into inputLine: "name/", "../" or the
// file name (without extension when hideExtension), at most 119 characters.
std::string browseEntryInput(const std::string& entry, bool hideExtension);

// The places of a browser's fields in the host, and its texts.
struct browseView {
  std::vector<std::string>* list;
  int* cursor;
  int* top;
  int* promptColumn;
  int* prefilled;
  bool hideExtension;
  std::string header;
  // Called once inputLine holds the highlighted entry's name.
  std::string (*footer)(const effectHost* host);
  std::string (*label)(const effectHost* host);
};

// Rows of a browser screen, composed without drawing.
screenRow browseBarRow(const std::string& text, int cols, uiAttr attr);
screenRow browseEntryCell(const std::string& entry, bool highlighted, bool hideExtension, const effectHost* host);
screenRow browsePromptRow(const std::string& label, const std::string& input, int cols, const effectHost* host);

// Number of entries per row: COLS / 40, at least 1.
int browseColumns(int cols);

// Draws a browser: scrolls so the highlighted entry shows, erases and draws
// the header when drawing in full (cursorMoved 0, or a scroll), then the
// entries, the footer and the prompt; the highlighted entry's name goes to
// inputLine and the prefilled flag is set.
void drawBrowser(effectHost* host, const browseView& view, int cursorMoved);
// Redraws inputLine after the prompt label (which stays as it was).
void echoBrowseInput(effectHost* host, int promptColumn);

// A typed key in a browser: the first one replaces the offered name (except
// ":" when colonExtends, which adds options to it); Backspace edits it.
// Clears the prefilled flag; false, with nothing changed, for other keys.
bool typeIntoBrowser(effectHost* host, int key, int* prefilled, bool colonExtends);

// The arrow, page, Home and End keys of a browser: moves the cursor over a
// list of length entries; true when the browser must be drawn again.
bool moveBrowseCursor(int key, int& cursor, int length, int cols, int lines);
