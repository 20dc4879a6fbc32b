/*
 * Opens the oscilloscope view by switching the host's mode and blanking its screen, and tells
 * which keys act through the view.
 */
#include "ui/scopeKeys.h"

#include "effects/effectHost.h"
#include "ui/terminalScreen.h"
#include "ui/uiKey.h"
#include "ui/uiMode.h"

void startScope(effectHost* host) {
  host->uiMode = modeScope;
  if (host->screen) host->screen->erase();
}

bool passesThroughScope(int key) {
  switch (key) {
    case keyUp: case keyDown: case keyLeft: case keyRight: case 'B': case 'b': return true;
    default: return (key >= '0' && key <= '9') || isFunctionKey(key);
  }
}
