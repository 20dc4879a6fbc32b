/*
 * Removes a preset slot's files from a bank directory after a y/N question on the preset bank
 * screen. The mode tells whether the question came from the load or the save form. Either answer
 * returns to that form with the summaries reread, so a removed slot shows as unused.
 */
#include "ui/removePreset.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "effects/effectHost.h"
#include "effects/presetLines.h"
#include "effects/uiMode.h"
#include "ui/presetBank.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// The preset itself and its state files; a file the user keeps beside them
// under another name ("01.bak") is not the preset's.
bool belongsToSlot(const char* name, const char* slotName) {
  // Example: slot 3 gives '03'; '03' and '03_x' match in any case, while '03.bak' and '030' do
  // not.
  if (strncasecmp(name, slotName, 2) != 0) return false;
  return name[2] == 0 || name[2] == '_';
}

void drawQuestion(effectHost* host) {
  char question[64];
  std::snprintf(question, sizeof question, "Remove preset in bank %c, slot %d (y/N)? ", 'A' + host->currentBank,
                host->ui->presetCursor + 1);
  drawPromptRow(host, question);
}

}  // namespace

void removePresetFiles(const std::string& bankDir, int slot) {
  char slotName[16];
  std::snprintf(slotName, sizeof slotName, "%02d", slot);
  DIR* dir = opendir(bankDir.c_str());
  if (!dir) return;
  // Names are gathered first and unlinked after closedir, so the directory does not change while
  // readdir walks it.
  std::vector<std::string> doomed;
  while (const dirent* entry = readdir(dir))
    if (belongsToSlot(entry->d_name, slotName)) doomed.push_back(entry->d_name);
  closedir(dir);
  // Failed unlinks are not checked, and the remaining files are still tried.
  for (const std::string& name : doomed) unlink((bankDir + "/" + name).c_str());
}

void drawRemovePresetScreen(effectHost* host) {
  drawPresetBank(host, 0, host->uiMode == modeRemovePresetFromLoad);
  drawQuestion(host);
}

void handleRemovePresetKey(effectHost* host, int key) {
  const int load = host->uiMode == modeRemovePresetFromLoad;
  if (key == ctrlKey('L')) {
    drawRemovePresetScreen(host);
    host->ui->screen->repaint();
    return;
  }
  const int answer = yesNoAnswer(key);
  // Other keys leave the question on screen.
  if (answer < 0) return;
  if (answer == 1) removePresetFiles(presetBankDir(host, host->currentBank), host->ui->presetCursor + 1);
  host->uiMode = load ? modePresetLoad : modePresetSave;
  drawPresetBank(host, 0, load);
}
