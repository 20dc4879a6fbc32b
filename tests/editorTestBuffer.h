// Editors on a given text, without a file, for the buffer tests.
#pragma once

#include <string>
#include <vector>

#include "editor/editorEdit.h"
#include "editor/effectEditor.h"

// An effect editor holding `lines` as if just loaded: one snapshot, clean.
inline void loadLines(effectEditor* ed, std::vector<std::string> lines) {
  ed->lines = std::move(lines);
  editorPushUndo(ed);
  ed->savedPos = ed->undoPos;
}

inline void selectRange(effectEditor* ed, int anchorLine, int anchorCol, int endLine, int endCol) {
  ed->selecting = 1;
  ed->anchorLine = anchorLine;
  ed->anchorCol = anchorCol;
  ed->endLine = endLine;
  ed->endCol = endCol;
}

inline std::vector<std::string> snapshotText(const undoSnapshot& s) {
  std::vector<std::string> out;
  for (const auto& line : s.lines) out.push_back(*line);
  return out;
}
