/*
 * Builds and draws the prompt row, second from the bottom, in the prompt colour, stopping one
 * column short of the right edge and parking the cursor afterwards.
 */
#include "ui/promptRow.h"

#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiState.h"

screenRow promptRow(const std::string& text, int width, uiAttr attr) {
  screenRow row;
  row.add(width > 0 ? text.substr(0, static_cast<size_t>(width)) : std::string(), attr);
  // The rest of the row is cleared in the same colour, so a longer old prompt disappears.
  row.clearAttr = attr;
  return row;
}

void drawPromptRow(effectHost* host, const std::string& text) {
  terminalScreen& s = *host->ui->screen;
  drawScreenRow(s, s.lines() - 2, 0, promptRow(text, s.cols() - 1, host->ui->colorAttr[colorPrompt]));
  s.parkCursor();
}

void drawPromptEcho(effectHost* host, int col, const std::string& text) {
  terminalScreen& s = *host->ui->screen;
  // Example: 80 columns and col 30 leave 49 characters for text.
  drawScreenRow(s, s.lines() - 2, col, promptRow(text, s.cols() - col - 1, host->ui->colorAttr[colorPrompt]));
  s.parkCursor();
}
