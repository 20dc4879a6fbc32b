/*
 * Lists, labels and draws the entries of a grid browser described by a browseView. Entries are
 * plain strings: a leading "/" marks a directory and "/.." the parent. The label helpers turn
 * these into "[name/]", and the input helpers into "name/". drawBrowser clamps the cursor, scrolls
 * the grid, draws the header, cells, footer and prompt, and copies the highlighted entry into the
 * input line. typeIntoBrowser then lets the next keystroke replace that copied text.
 * moveBrowseCursor and drawBrowser derive columns and rows the same way, so the cursor's grid
 * matches the drawn one.
 */
#include "ui/browseList.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "effects/effectHost.h"
#include "ui/gridCursor.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

constexpr int kCellWidth = 40;
// Labels are cut to two characters less than the cell width.
constexpr size_t kLabelMax = 38;
constexpr size_t kInputMax = 119;

std::string cut(const std::string& text, int n) {
  // A width of zero or less gives an empty string; a width past the end gives the whole text,
  // since substr clamps the count.
  return n <= 0 ? std::string() : text.substr(0, static_cast<size_t>(n));
}

// The entry's type as the listing reports it; links and file systems that
// do not report types are asked with stat.
bool entryIsDirectory(const std::string& dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  // DT_LNK and DT_UNKNOWN fall through to stat, which follows links, so a link to a directory is
  // listed as a directory.
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return stat((dir + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Case is ignored, so "Chorus" and "chorus" compare equal.
int compareNames(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

void sortBrowseList(std::vector<std::string>& list) {
  // Being stable, the sort keeps names that differ only in case in listing order. The "/" prefix
  // sorts directories ahead of files whose names start with a digit or a letter.
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return compareNames(a, b) < 0; });
}

bool isDirectoryEntry(const std::string& entry) { return !entry.empty() && entry[0] == '/'; }

bool isParentEntry(const std::string& entry) { return entry == "/.."; }

void listBrowseDirectory(const std::string& dir, bool (*keepFile)(const std::string& name),
                         std::vector<std::string>& list) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    // Names beginning with "." are skipped, "." and ".." included, so this never produces the
    // "/.." entry.
    if (name.empty() || name[0] == '.') continue;
    if (entryIsDirectory(dir, entry)) list.push_back("/" + name);
    else if (!keepFile || keepFile(name)) list.push_back(name);
  }
  closedir(d);
}

std::string navigateBrowsePath(const std::string& path, const std::string& typed) {
  std::vector<std::string> parts;
  // walk splits on "/", drops empty and "." parts, and pops on "..", so repeated slashes collapse
  // and ".." cannot climb above the start.
  auto walk = [&parts](const std::string& text) {
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find('/', at);
      if (end == std::string::npos) end = text.size();
      const std::string part = text.substr(at, end - at);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      at = end + 1;
    }
  };
  // The typed text is walked after the current path, so it counts relative to it. Example: path
  // "fx/" with "../dist/" typed gives "dist/". A leading "/" in the typed text is only an empty
  // part, and an empty result stays "".
  walk(path);
  walk(typed);
  std::string out;
  for (const std::string& p : parts) out += p + "/";
  return out;
}

std::string withoutShownExtension(const std::string& name) {
  // Any name of five or more characters whose fourth-to-last is a dot loses those four:
  // "chorus.txt" shows as "chorus", while ".txt" and "ab.cd" stay whole.
  if (name.size() >= 5 && name[name.size() - 4] == '.') return name.substr(0, name.size() - 4);
  return name;
}

std::string browseEntryLabel(const std::string& entry, bool hideExtension) {
  std::string label;
  if (isParentEntry(entry)) label = "[<parent>/]";
  else if (isDirectoryEntry(entry)) label = "[" + entry.substr(1) + "/]";
  else label = hideExtension ? withoutShownExtension(entry) : entry;
  // The cut comes after the brackets are added, so a long directory name loses its closing "/]".
  return label.substr(0, kLabelMax);
}

std::string browseEntryInput(const std::string& entry, bool hideExtension) {
  std::string input;
  if (isParentEntry(entry)) input = "../";
  else if (isDirectoryEntry(entry)) input = entry.substr(1) + "/";
  else input = hideExtension ? withoutShownExtension(entry) : entry;
  return input.substr(0, kInputMax);
}

screenRow browseBarRow(const std::string& text, int cols, uiAttr attr) {
  screenRow row;
  // The text is cut to one less than the screen width, leaving the last column unwritten.
  row.add(cut(text, cols - 1), attr);
  row.clearAttr = attr;
  return row;
}

screenRow browseEntryCell(const std::string& entry, bool highlighted, bool hideExtension, const effectHost* host) {
  const bool dir = isDirectoryEntry(entry);
  uiAttr attr = highlighted ? host->ui->colorAttr[colorPrompt] : kAttrPlain;
  // Directories are bold whether highlighted or not; the highlight itself is the prompt colour.
  if (dir) attr |= kAttrBold;
  screenRow cell;
  cell.add(browseEntryLabel(entry, hideExtension), attr);
  cell.clearRest = false;
  return cell;
}

screenRow browsePromptRow(const std::string& label, const std::string& input, int cols, const effectHost* host) {
  const uiAttr attr = host->ui->colorAttr[colorPrompt];
  screenRow row;
  row.add(label, attr);
  // The input gets what remains after the label, minus one column; a label as wide as the screen
  // leaves no input visible.
  row.add(cut(input, cols - static_cast<int>(label.size()) - 1), attr);
  row.clearAttr = attr;
  return row;
}

// There is at least one column even below 40 columns: a width of 100 gives 2, and 30 gives 1.
int browseColumns(int cols) { return std::max(cols / kCellWidth, 1); }

void drawBrowser(effectHost* host, const browseView& view, int cursorMoved) {
  terminalScreen& s = *host->ui->screen;
  const std::vector<std::string>& list = *view.list;
  const int length = static_cast<int>(list.size());
  const int columns = browseColumns(s.cols());
  // Three rows are taken: the header at row 0, the prompt at lines - 2 and the footer at lines -
  // 1.
  const int rows = std::max(s.lines() - 3, 1);  // entry rows between header and prompt

  // The cursor is kept inside the list first, so the scroll always brings
  // the highlighted entry on screen, also after the list shrank.
  int& cursor = *view.cursor;
  // On an empty list the cursor becomes 0.
  cursor = std::clamp(cursor, 0, std::max(length - 1, 0));
  const int row = cursor / columns;
  int& top = *view.top;
  // cursorMoved 0 asks for a full redraw; otherwise only the cells are redrawn, unless scrolling
  // below moves top.
  bool full = cursorMoved == 0;
  // No blank rows at the end while entries are hidden above (after the
  // list shrank or the terminal grew).
  const int lastTop = std::max((length + columns - 1) / columns - rows, 0);
  if (top > lastTop) {
    top = lastTop;
    full = true;
  }
  // top moves only as far as needed: up to the cursor's row when it is above, or so that row
  // becomes the last visible one when it is below.
  if (row < top) {
    top = row;
    full = true;
  } else if (top < row - rows + 1) {
    top = row - rows + 1;
    full = true;
  }

  if (full) {
    s.erase();
    drawScreenRow(s, 0, 0, browseBarRow(view.header, s.cols(), host->ui->colorAttr[colorStatus]));
  }
  for (int r = 0; r < rows; r++) {
    for (int k = 0; k < columns; k++) {
      const int i = (top + r) * columns + k;
      // The last grid row may be only partly filled.
      if (i >= length) break;
      const bool highlighted = i == cursor;
      drawScreenRow(s, 1 + r, kCellWidth * k, browseEntryCell(list[i], highlighted, view.hideExtension, host));
      // The highlighted entry is copied into the input line on every draw, so Enter acts on it
      // without typing.
      if (highlighted)
        std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s",
                      browseEntryInput(list[i], view.hideExtension).c_str());
    }
  }
  drawScreenRow(s, s.lines() - 1, 0, browseBarRow(view.footer(host), s.cols(), host->ui->colorAttr[colorKeys]));
  const std::string label = view.label(host);
  drawScreenRow(s, s.lines() - 2, 0, browsePromptRow(label, host->ui->inputLine, s.cols(), host));
  *view.promptColumn = static_cast<int>(label.size());
  *view.prefilled = 1;
  s.parkCursor();
}

void echoBrowseInput(effectHost* host, int promptColumn) { drawPromptEcho(host, promptColumn, host->ui->inputLine); }

bool typeIntoBrowser(effectHost* host, int key, int* prefilled, bool colonExtends) {
  const std::string before = host->ui->inputLine;
  // While prefilled, any key except backspace empties the line first, and so does ":" unless
  // colonExtends. Typing therefore replaces the copied entry, backspace edits it, and ":" can
  // extend it with options.
  if (*prefilled && !isBackspaceKey(key) && !(colonExtends && key == ':')) host->ui->inputLine[0] = 0;
  if (!typeIntoLine(host, key)) {
    // A key typeIntoLine rejects restores the line from before, so the copied text survives and
    // prefilled stays set.
    std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", before.c_str());
    return false;
  }
  *prefilled = 0;
  return true;
}

bool moveBrowseCursor(int key, int& cursor, int length, int cols, int lines) {
  const int c = browseColumns(cols);
  // A page is the columns times the visible rows, the same lines - 3 rows drawBrowser uses.
  return moveGridCursor(key, cursor, length, c, c * std::max(lines - 3, 1));
}
