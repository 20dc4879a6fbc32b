// The undo history: a snapshot after every edit, thinned when it grows
// long, and the moves back and forth through it.
#include "editor/editorEdit.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kUndoThinAbove = 100;

// The snapshot's lines, sharing every line that the current snapshot holds
// unchanged: an edit touches a few lines, so the common beginning and end
// of the two texts are found and shared.
std::vector<std::shared_ptr<const std::string>> snapshotLines(const effectEditor* ed) {
  const std::vector<std::string>& now = ed->lines;
  std::vector<std::shared_ptr<const std::string>> out(now.size());
  const std::vector<std::shared_ptr<const std::string>>* before = nullptr;
  if (ed->undoPos >= 0 && ed->undoPos < static_cast<int>(ed->undoList.size()))
    before = &ed->undoList[ed->undoPos].lines;
  size_t head = 0, tail = 0;
  if (before) {
    const size_t common = std::min(now.size(), before->size());
    while (head < common && *(*before)[head] == now[head]) {
      out[head] = (*before)[head];
      head++;
    }
    while (tail < common - head && *(*before)[before->size() - 1 - tail] == now[now.size() - 1 - tail]) {
      out[now.size() - 1 - tail] = (*before)[before->size() - 1 - tail];
      tail++;
    }
  }
  for (size_t i = head; i < now.size() - tail; i++) out[i] = std::make_shared<const std::string>(now[i]);
  return out;
}

// Past kUndoThinAbove snapshots every second one from index 1 on goes, so
// the history gets coarser instead of losing its beginning. Snapshot 0 (the
// file as loaded) and the saved snapshot always stay.
void thinHistory(effectEditor* ed) {
  std::vector<undoSnapshot>& list = ed->undoList;
  size_t i = 1;
  while (i < list.size()) {
    if (static_cast<int>(i) == ed->savedPos) {
      i += 2;
      continue;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    if (ed->savedPos > static_cast<int>(i)) ed->savedPos--;
    i += 1;
  }
  ed->undoPos = static_cast<int>(list.size()) - 1;
}

}  // namespace

void editorPushUndo(effectEditor* ed) {
  undoSnapshot snap;
  snap.lines = snapshotLines(ed);
  snap.hscroll = ed->hscroll;
  snap.topLine = ed->topLine;
  snap.cursorCol = ed->cursorCol;
  snap.cursorLine = ed->cursorLine;

  // A new edit ends the redo history.
  ed->undoList.resize(static_cast<size_t>(ed->undoPos + 1));
  if (ed->savedPos > ed->undoPos) ed->savedPos = -1;
  if (ed->undoList.size() > kUndoThinAbove) thinHistory(ed);
  ed->undoList.push_back(std::move(snap));
  ed->undoPos = static_cast<int>(ed->undoList.size()) - 1;
}

void editorRestore(effectEditor* ed, const undoSnapshot& snapshot) {
  ed->lines.clear();
  ed->lines.reserve(snapshot.lines.size());
  for (const auto& line : snapshot.lines) ed->lines.push_back(*line);
  ed->hscroll = snapshot.hscroll;
  ed->topLine = snapshot.topLine;
  ed->cursorCol = snapshot.cursorCol;
  ed->cursorLine = snapshot.cursorLine;
}

// Undo and redo: moving through the snapshots of the history.

namespace {

std::string formatCount(const char* format, int n) {
  char text[80];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

}  // namespace

editOutcome editorUndo(effectEditor* ed) {
  editOutcome out;
  if (ed->undoPos <= 0) {
    out.message = "Can't Undo";
    return out;
  }
  ed->undoPos--;
  editorRestore(ed, ed->undoList[ed->undoPos]);
  out.redraw = redrawScope::all;
  out.message = formatCount("Undid action -- %d items in undo buffer", ed->undoPos);
  return out;
}

editOutcome editorRedo(effectEditor* ed) {
  editOutcome out;
  const int last = static_cast<int>(ed->undoList.size()) - 1;
  if (ed->undoPos >= last) {
    out.message = "Can't Redo";
    return out;
  }
  ed->undoPos++;
  editorRestore(ed, ed->undoList[ed->undoPos]);
  out.redraw = redrawScope::all;
  out.message = formatCount("Redid action -- %d items in redo buffer", last - ed->undoPos);
  return out;
}
