/*
 * Runs the add-effect browser over effectsDir. browseEffects reads the shown directory again only
 * when its list is empty, its stamp is 0, or its modification time is newer than the stamp, then
 * draws it through drawBrowser. handleAddEffectKey navigates, asks about removal, or parses the
 * prompt with parseAddRequest and inserts the loaded effect into the queue. A y/N mode handled by
 * handleRemoveEffectFileKey removes files and resets the stamp. A typed name that loads no effect
 * is passed to applyLockWord.
 */
#include "ui/effectBrowser.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectLoad.h"
#include "effects/effectQueue.h"
#include "effects/uiMode.h"
#include "ui/browseList.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// The directory shown; its modification time tells when the list is stale
// (a file added or removed in it changes it, in a sub-directory as well).
std::string shownDirectory(const effectHost* host) { return host->effectsDir + "/" + host->ui->effectBrowsePath; }

int modificationTime(const std::string& dir) {
  struct stat st;
  // A directory that stat cannot read gets stamp 0, so every full draw reads it again.
  if (stat(dir.c_str(), &st) != 0) return 0;
  return static_cast<int>(st.st_mtime);
}

void readEffectList(effectHost* host, int stamp) {
  host->ui->effectBrowseStamp = stamp;
  std::vector<std::string>& list = host->ui->effectBrowseList;
  list.clear();
  if (!host->ui->effectBrowsePath.empty()) list.push_back("/..");
  listBrowseDirectory(shownDirectory(host), nullptr, list);
  sortBrowseList(list);
}

std::string effectFooter(const effectHost*) {
  return "(append :b to bypass, :n to specify position, or prepend + to create new)";
}

std::string effectLabel(const effectHost* host) {
  const char* line = host->ui->inputLine;
  const size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '/') return "Navigate to: ";
  // A '+' prefix marks a create request, the same test parseAddRequest uses.
  if (line[0] == '+') return "Create new effect: ";
  return "Add effect: ";
}

}  // namespace

void browseEffects(effectHost* host, int cursorMoved) {
  if (!cursorMoved) {
    const int stamp = modificationTime(shownDirectory(host));
    // A stamp of 0 forces a reading (after navigating, creating, removing).
    if (host->ui->effectBrowseList.empty() || host->ui->effectBrowseStamp == 0 || host->ui->effectBrowseStamp < stamp)
      readEffectList(host, stamp);
  }
  const browseView view{&host->ui->effectBrowseList, &host->ui->effectBrowseCursor, &host->ui->effectBrowseTop,
                        &host->ui->promptColumn,     &host->ui->inputPrefilled,     false,
                        "Browsing effects: /" + host->ui->effectBrowsePath,     effectFooter,
                        effectLabel};
  drawBrowser(host, view, cursorMoved);
}

namespace {

bool endsWithSlash(const char* line) {
  const size_t n = std::strlen(line);
  return n > 0 && line[n - 1] == '/';
}

void navigate(effectHost* host) {
  host->ui->effectBrowsePath = navigateBrowsePath(host->ui->effectBrowsePath, host->ui->inputLine);
  // Stamp 0 forces the new directory to be read, even if its time is older than the stored stamp.
  host->ui->effectBrowseStamp = 0;
  host->ui->effectBrowseCursor = 0;
  browseEffects(host, 0);
}

void addTypedEffect(effectHost* host) {
  const addRequest req = parseAddRequest(host->ui->inputLine);
  const int length = queueLength(host);
  // ":n" gives index n-1, otherwise the selected effect's slot is used; the result is clamped to
  // 0..length, so ":9" on a 3-effect queue inserts at 3, the end.
  int position = req.position >= 0 ? req.position : host->selectedEffect;
  if (position < 0) position = 0;
  if (position > length) position = length;
  // Creating a file changes the directory, so the next full draw reads it again.
  if (req.create) host->ui->effectBrowseStamp = 0;

  effectInstance* fx = nullptr;
  // The name is relative to effectsDir through effectBrowsePath: path "dist/" and name "fuzz" load
  // "dist/fuzz".
  if (!req.name.empty()) fx = loadEffect(host, host->ui->effectBrowsePath + req.name, nullptr, req.create, nullptr);
  if (fx) {
    queueInsert(host, position, fx);
    if (req.bypass) fx->bypassed = 1;
    // The new effect becomes the selection, and the main view scrolls to it after the redraw.
    host->selectedEffect = position;
  } else if (!req.create) {
    // A plain name that loaded nothing is tried as a lock word; the result is not used.
    applyLockWord(host, req.name.c_str());
  }
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
  scrollToSelection(host, 3);
}

// Ctrl+D and Delete ask before removing the named file; a create request
// or a directory names nothing to remove.
void askRemove(effectHost* host) {
  const char* line = host->ui->inputLine;
  if (!line[0] || line[0] == '+' || endsWithSlash(line)) return;
  drawPromptRow(host, "Remove effect (y/N)? ");
  host->uiMode = modeRemoveEffectFile;
}

void echo(effectHost* host) { echoBrowseInput(host, host->ui->promptColumn); }

}  // namespace

void openAddEffect(effectHost* host) {
  host->uiMode = modeAddEffect;
  host->ui->inputLine[0] = 0;
  // The status text is cleared so an old message is not shown after the add.
  host->statusText[0] = 0;
  browseEffects(host, 0);
}

void handleAddEffectKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    // A trailing '/' means a directory was highlighted or typed, so Enter navigates instead of
    // loading.
    if (endsWithSlash(host->ui->inputLine)) navigate(host);
    else addTypedEffect(host);
    return;
  }
  switch (key) {
    case ctrlKey('D'):
    case keyDelete:
      askRemove(host);
      return;
    case ctrlKey('L'):
      browseEffects(host, 0);
      host->ui->screen->repaint();
      return;
    case ctrlKey('N'):
    case '+':
    case keyInsert:
      std::strcpy(host->ui->inputLine, "+");
      host->ui->inputPrefilled = 0;
      echo(host);
      return;
    case keyEsc:
      std::snprintf(host->statusText, sizeof host->statusText, "Add canceled with ESC");
      host->uiMode = modeMain;
      drawMainScreen(host, nullptr, screenRedraw::whole);
      return;
    default:
      break;
  }
  terminalScreen& s = *host->ui->screen;
  if (moveBrowseCursor(key, host->ui->effectBrowseCursor, static_cast<int>(host->ui->effectBrowseList.size()), s.cols(),
                       s.lines())) {
    browseEffects(host, 1);
    return;
  }
  // With colonExtends true, typing ':' after the offered name keeps it and starts options such as
  // ":b" or ":2".
  if (typeIntoBrowser(host, key, &host->ui->inputPrefilled, true)) echo(host);
}

namespace {

// Leading decimal digits as a number, 0 when there are none; a number too
// large for an int saturates.
int leadingNumber(const std::string& text, size_t at) {
  // long long catches one step past INT_MAX before it can overflow: "99999999999" yields INT_MAX.
  long long n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++) {
    n = n * 10 + (text[at] - '0');
    if (n > INT_MAX) n = INT_MAX;
  }
  return static_cast<int>(n);
}

}  // namespace

addRequest parseAddRequest(const std::string& text) {
  addRequest req;
  const size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Each ':' starts an option: ":b" or ":B" sets bypass, a positive number sets the 1-based
  // position (the last one wins), and ":0" or ":x" change nothing. "fuzz :b:2" gives name "fuzz",
  // bypass and position 1.
  for (size_t at = colon; at != std::string::npos; at = text.find(':', at + 1)) {
    const char next = at + 1 < text.size() ? text[at + 1] : 0;
    if (next == 'b' || next == 'B') {
      req.bypass = true;
    } else {
      const int n = leadingNumber(text, at + 1);
      if (n > 0) req.position = n - 1;
    }
  }
  // A "+" alone names nothing to create.
  if (name.size() > 1 && name[0] == '+') {
    req.create = true;
    name.erase(0, 1);
  }
  req.name = name;
  return req;
}

namespace {

// True for an empty or absolute name, or any '/'-separated part exactly "..", as in "a/../x";
// "..a" passes.
bool climbs(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    if (name.compare(at, end - at, "..") == 0 && end - at == 2) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string effectFileToRemove(const effectHost* host, const std::string& name) {
  if (climbs(name)) return "";
  return host->effectsDir + "/" + host->ui->effectBrowsePath + name;
}

void drawRemoveEffectFileScreen(effectHost* host) {
  // The browser fills the prompt with the highlighted name; the question is
  // about the name that was typed.
  const std::string typed = host->ui->inputLine;
  browseEffects(host, 0);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
  drawPromptRow(host, "Remove effect (y/N)? ");
}

void handleRemoveEffectFileKey(effectHost* host, int key) {
  if (key == ctrlKey('L')) {
    drawRemoveEffectFileScreen(host);
    host->ui->screen->repaint();
    return;
  }
  const int answer = yesNoAnswer(key);
  if (answer < 0) return;
  if (answer == 1) {
    std::string name = host->ui->inputLine;
    // Options after ':' are dropped, so "fuzz:b" removes "fuzz".
    name = name.substr(0, name.find(':'));
    const std::string path = name.empty() ? std::string() : effectFileToRemove(host, name);
    // A failed removal is not reported: the list shows what is left.
    if (!path.empty()) unlink(path.c_str());
    // The stamp is reset whether or not unlink worked, so the next draw shows what is on disk.
    host->ui->effectBrowseStamp = 0;
    host->ui->inputLine[0] = 0;
  }
  // Both answers return to the add browser, not the main screen.
  host->uiMode = modeAddEffect;
  browseEffects(host, 0);
}

// Each of two exact words toggles one host flag, noQuit or noWriteout, and puts a message in
// statusText; any other text returns false and changes nothing.
bool applyLockWord(effectHost* host, const char* typed) {
  const char* message = nullptr;
  if (std::strcmp(typed, "ZORVK") == 0) {
    host->noQuit = !host->noQuit;
    message = host->noQuit ? "I AM STUCK IN HERE NOW!" : "I MAY QUIT NOW!";
  } else if (std::strcmp(typed, "MELTH") == 0) {
    host->noWriteout = !host->noWriteout;
    message = host->noWriteout ? "I MAY NOT WRITE OUT LOVE!" : "I MAY SAVE MY LOVE NOW!";
  } else {
    return false;
  }
  std::snprintf(host->statusText, sizeof host->statusText, "%s", message);
  return true;
}
