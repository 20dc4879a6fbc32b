/*
 * Changes the description of the highlighted preset on the load screen. startRenamePreset fills
 * inputLine with the current description and switches to modeRenamePreset. handleRenamePresetKey
 * edits that text and echoes it after the prompt; on Enter it has renamePresetFile rewrite the
 * preset file through durableFile. Enter and Esc both return to the load screen, which rereads the
 * summaries.
 */
#include "ui/renamePreset.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "effects/durableFile.h"
#include "effects/effectHost.h"
#include "effects/fileHandle.h"
#include "effects/presetLines.h"
#include "effects/uiMode.h"
#include "ui/presetBank.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

constexpr size_t kInputMax = 119;

std::string promptText(const effectHost* host) {
  char text[64];
  std::snprintf(text, sizeof text, "Enter new preset description for %c%d: ", 'A' + host->currentBank,
                host->ui->presetCursor + 1);
  return text;
}

void drawRenamePrompt(effectHost* host) { drawPromptRow(host, promptText(host) + host->ui->inputLine); }

void backToLoadScreen(effectHost* host) {
  host->uiMode = modePresetLoad;
  drawPresetBank(host, 0, 1);
}

}  // namespace

bool renamePresetFile(const std::string& path, const std::string& description) {
  std::string rest;
  {
    fileHandle in(std::fopen(path.c_str(), "r"));
    if (!in) return false;
    char piece[1024];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, in.get())) > 0) rest.append(piece, n);
    if (std::ferror(in.get())) return false;
  }
  // The old description line goes; a first line that is an effect line stays.
  if (!rest.empty() && rest[0] == '#') {
    const size_t end = rest.find('\n');
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  }
  durableFile out(path);
  if (!out.stream()) return false;
  std::fprintf(out.stream(), "#%s\n", description.c_str());
  std::fwrite(rest.data(), 1, rest.size(), out.stream());
  // Only commit's result is returned; the writes above are not checked one by one.
  return out.commit();
}

void startRenamePreset(effectHost* host) {
  const presetSlotSummary& s = host->ui->presetSummary[host->ui->presetCursor];
  // A summary reading 'unnamed' starts the typing empty, whether or not the file had a description
  // line; other descriptions are cut to 119 characters.
  const std::string start = s.description == "unnamed" ? std::string() : s.description.substr(0, kInputMax);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", start.c_str());
  drawRenamePrompt(host);
  host->uiMode = modeRenamePreset;
}

void drawRenamePresetScreen(effectHost* host) {
  // The cells offer the old description; what is being typed stays.
  const std::string typed = host->ui->inputLine;
  drawPresetBank(host, 0, 1);
  std::snprintf(host->ui->inputLine, sizeof host->ui->inputLine, "%s", typed.c_str());
  drawRenamePrompt(host);
}

void handleRenamePresetKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    // The rename's result is not looked at; the reread summaries show what the file holds.
    renamePresetFile(presetFilePath(host, host->currentBank, host->ui->presetCursor + 1), host->ui->inputLine);
    backToLoadScreen(host);
    return;
  }
  if (key == ctrlKey('L')) {
    drawRenamePresetScreen(host);
    host->ui->screen->repaint();
  } else if (key == keyEsc) {
    backToLoadScreen(host);
    return;
  } else {
    typeIntoLine(host, key);
  }
  // Echoes from the end of the prompt text, so only the typed part is redrawn after each key.
  drawPromptEcho(host, static_cast<int>(promptText(host).size()), host->ui->inputLine);
}
