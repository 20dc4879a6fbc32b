#include "ui/mainKeys.h"

#include "app/effectHost.h"
#include "editor/effectEditing.h"
#include "ui/addEffectKeys.h"
#include "ui/dataBrowser.h"
#include "ui/mainScreen.h"
#include "ui/presetBank.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/writeoutName.h"

void handleMainKey(effectHost* host, int key) {
  if (key == 'q' || key == 'Q') {
    // Refused silently while quitting is locked.
    if (!host->noQuit) host->quitRequests = host->quitRequests + 1;
  } else if (key == 'e' || key == 'E' || key == ctrlKey('E')) {
    startEffectEditing(host);
  } else if (key == ctrlKey('L')) {
    drawMainScreen(host, nullptr, 0);
    host->screen->repaint();
  } else if (key == 'a' || key == 'A' || key == keyInsert) {
    openAddEffect(host);
  } else if (key == 'l' || key == 'L') {
    openPresetBank(host, 1);
  } else if (key == 's' || key == 'S') {
    openPresetBank(host, 0);
  } else if (key == 'w' || key == 'W') {
    writeoutCommand(host);
  } else if (isEnterKey(key)) {
    host->inputLine[0] = 0;
    host->statusText[0] = 0;
    if (selectedFileSlider(host)) openDataBrowser(host);
  }
}
