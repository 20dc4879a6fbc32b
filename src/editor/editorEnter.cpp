#include <algorithm>

#include "editor/editorEdit.h"
#include "editor/editorShared.h"

editOutcome editorEnter(effectEditor* ed) {
  if (ed->selecting) editorDeleteSelection(ed);
  editorEnsureCursorLine(ed);
  if (overwriteMode) {
    // Overwrite mode does not split the line: Enter only goes to the start
    // of the next one, adding a line at the end of the text.
    if (ed->cursorLine == static_cast<int>(ed->lines.size()) - 1) ed->lines.emplace_back();
  } else {
    std::string& line = ed->lines[ed->cursorLine];
    const size_t col = std::min(static_cast<size_t>(std::max(ed->cursorCol, 0)), line.size());
    std::string rest = line.substr(col);
    line.erase(col);
    ed->lines.insert(ed->lines.begin() + ed->cursorLine + 1, std::move(rest));
  }
  ed->cursorLine++;
  ed->cursorCol = 0;
  editorPushUndo(ed);
  return {true, redrawScope::all, ""};
}
