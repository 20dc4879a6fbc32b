#include "ui/modeHandlers.h"

#include "app/effectHost.h"
#include "ui/mainKeys.h"
#include "ui/mainScreen.h"
#include "ui/uiMode.h"

void handleModeKey(effectHost* host, int key) {
  switch (host->uiMode) {
    case modeMain:
    case modeScope:
      handleMainKey(host, key);
      break;
    default:
      break;
  }
}

void redrawCurrentScreen(effectHost* host) {
  switch (host->uiMode) {
    default:
      drawMainScreen(host, nullptr, 0);
      break;
  }
}
