#include "ui/mainKeys.h"

#include "app/effectHost.h"
#include "editor/effectEditing.h"
#include "ui/mainScreen.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"

void handleMainKey(effectHost* host, int key) {
  if (key == 'q' || key == 'Q') {
    // Refused silently while quitting is locked.
    if (!host->noQuit) host->quitRequests = host->quitRequests + 1;
  } else if (key == 'e' || key == 'E' || key == ctrlKey('E')) {
    startEffectEditing(host);
  } else if (key == ctrlKey('L')) {
    drawMainScreen(host, nullptr, 0);
    host->screen->repaint();
  }
}
