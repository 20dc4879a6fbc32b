/*
 * Builds the title row: the kind of file being edited and its path, cut from the left with "..."
 * when it does not fit.
 */
#include <string>

#include "editor/editorRows.h"
#include "effects/effectHost.h"
#include "ui/uiState.h"

screenRow editorTitleRow(const effectEditor* ed, int cols) {
  const std::string prefix = ed->dataFileMode ? "Editing data file: " : "Editing effect: ";
  const int room = cols - static_cast<int>(prefix.size()) - 1;
  std::string shown = ed->path;
  if (static_cast<int>(shown.size()) > room) {
    // Example: 40 columns and the 16-character effect prefix leave room 23, so a longer path keeps
    // its last 19 characters.
    const int tail = std::max(0, cols - static_cast<int>(prefix.size()) - 5);
    shown = "..." + shown.substr(shown.size() - std::min(shown.size(), static_cast<size_t>(tail)));
  }
  screenRow row;
  row.add(prefix + shown, ed->host->ui->colorAttr[colorStatus] | kAttrBold);
  return row;
}
