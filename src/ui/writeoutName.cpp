/*
 * Handles the W command: a running recording is stopped at once; otherwise the prompt asks for a
 * file name and keys go to modeWriteoutName. handleWriteoutNameKey types each key into
 * host->ui->inputLine and echoes it after the prompt; Enter passes the name to startRecording, ESC
 * or Ctrl-L leaves a cancel notice in the status text, and both return to the main screen. Nothing
 * happens while host->noWriteout is set.
 */
#include "ui/writeoutName.h"

#include <cstdio>
#include <string>

#include "app/recording.h"
#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "ui/mainScreen.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

const std::string kPrompt = "Enter filename to save to (begin with + for append): ";

void backToMain(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, 0);
}

void drawPrompt(effectHost* host) {
  terminalScreen& s = *host->ui->screen;
  s.clearToEol(s.lines() - 3, 0, kAttrPlain);
  const uiAttr attr = host->ui->colorAttr[2];
  screenRow row;
  row.add(kPrompt, attr | kAttrBold);
  row.clearAttr = attr;
  drawScreenRow(s, s.lines() - 2, 0, row);
  s.parkCursor();
}

// The echo column is the prompt's length, so the typed name starts right after the prompt text.
void echo(effectHost* host) { drawPromptEcho(host, static_cast<int>(kPrompt.size()), host->ui->inputLine); }

}  // namespace

void writeoutCommand(effectHost* host) {
  if (host->noWriteout) return;
  if (host->writeoutFile) {
    stopRecording(host);
    drawMainScreen(host, nullptr, 0);
    return;
  }
  host->statusText[0] = 0;
  drawPrompt(host);
  host->ui->inputLine[0] = 0;
  host->uiMode = modeWriteoutName;
}

void drawWriteoutNameScreen(effectHost* host) {
  drawMainScreen(host, nullptr, 0);
  drawPrompt(host);
  echo(host);
}

void handleWriteoutNameKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    startRecording(host, host->ui->inputLine);
    backToMain(host);
    return;
  }
  if (key == ctrlKey('L') || key == keyEsc) {
    std::snprintf(host->statusText, sizeof host->statusText, "Writing canceled with ESC");
    backToMain(host);
    return;
  }
  typeIntoLine(host, key);
  echo(host);
}
