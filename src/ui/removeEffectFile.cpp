/*
 * Asks before removing an effect file from the effect browser. The name comes from inputLine, cut
 * at its first ':'. effectFileToRemove joins it to effectsDir and the browsed subpath only when
 * climbs finds no way out of that directory. After either answer the browser is redrawn in
 * modeAddEffect.
 */
#include "ui/removeEffectFile.h"

#include <unistd.h>

#include <cstdio>

#include "effects/effectHost.h"
#include "effects/uiMode.h"
#include "ui/effectBrowser.h"
#include "ui/promptRow.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// Example: '/x', 'a/../b' and '..' climb, while 'a..b' and 'a/b' do not; an empty name also counts
// as climbing.
bool climbs(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  size_t at = 0;
  // Runs up to size inclusive, so a trailing '/' gives one last empty part; at then passes size
  // and the loop ends.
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
    name = name.substr(0, name.find(':'));
    const std::string path = name.empty() ? std::string() : effectFileToRemove(host, name);
    // A failed removal is not reported: the list shows what is left.
    if (!path.empty()) unlink(path.c_str());
    host->ui->effectBrowseStamp = 0;
    host->ui->inputLine[0] = 0;
  }
  // A no answer keeps the typed name in inputLine for the browser.
  host->uiMode = modeAddEffect;
  browseEffects(host, 0);
}
