// Random edits, then as many undos: the text comes back to what was loaded,
// every undo step shows a state the text really had, and redoing to the
// end gives the last text again.

#include <gtest/gtest.h>

#include <random>

#include "tests/editorTestBuffer.h"

namespace {

using lines = std::vector<std::string>;

// One random edit at a random place, in a random mode, possibly on a
// random selection.
void randomEdit(effectEditor* ed, std::mt19937& rng) {
  auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int count = static_cast<int>(ed->lines.size());
  ed->cursorLine = pick(count);
  ed->cursorCol = pick(editorLineLength(ed, ed->cursorLine) + 3);  // sometimes past the end
  overwriteMode = pick(4) == 0;
  if (pick(4) == 0 && count > 0) {
    int a = pick(count), b = pick(count);
    selectRange(ed, a, pick(editorLineLength(ed, a) + 2), b, pick(editorLineLength(ed, b) + 2));
  }
  switch (pick(9)) {
    case 0: editorInsertText(ed, std::string(1, static_cast<char>('a' + pick(26)))); break;
    case 1: editorInsertText(ed, "    "); break;
    case 2: editorEnter(ed); break;
    case 3: editorBackspace(ed); break;
    case 4: editorDeleteChar(ed); break;
    case 5: editorCopy(ed); break;
    case 6: editorCut(ed); break;
    case 7: editorPaste(ed); break;
    case 8: editorSelectAll(ed); editorInsertText(ed, "z"); break;
  }
  ed->selecting = 0;
}

TEST(EditorRandom, EditsThenAsManyUndosGiveTheLoadedText) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; round++) {
    resetEditorShared();
    effectEditor ed(nullptr, nullptr, round % 2 ? editorKind::dataFile : editorKind::effectSource);
    lines start;
    const int startLines = static_cast<int>(rng() % 6);
    for (int i = 0; i < startLines; i++) start.push_back(std::string(rng() % 12, static_cast<char>('A' + i)));
    loadLines(&ed, start);

    // Few edits keep the whole history; many make it thin out.
    const int edits = round % 4 == 0 ? 150 + static_cast<int>(rng() % 100) : 1 + static_cast<int>(rng() % 60);
    std::vector<lines> states{start};
    for (int i = 0; i < edits; i++) {
      const size_t snapshots = ed.undoList.size();
      randomEdit(&ed, rng);
      ASSERT_EQ(snapshotText(ed.undoList[ed.undoPos]), ed.lines) << "round " << round << " edit " << i;
      if (ed.undoList.size() != snapshots) states.push_back(ed.lines);
      else ASSERT_EQ(states.back(), ed.lines) << "an edit that records nothing leaves the text";
    }
    const lines last = ed.lines;
    const bool thinned = static_cast<int>(states.size()) > 101;

    for (int i = 0; i < edits; i++) {
      editorUndo(&ed);
      if (!thinned && ed.undoPos >= 0) {
        ASSERT_EQ(ed.lines, states[ed.undoPos]) << "round " << round;
      }
    }
    ASSERT_EQ(ed.lines, start) << "round " << round;
    ASSERT_FALSE(editorModified(&ed));
    while (editorRedo(&ed).message != "Can't Redo") {
    }
    ASSERT_EQ(ed.lines, last) << "round " << round;
  }
  resetEditorShared();
}

}  // namespace
