#include "ui/uiState.h"

#include "editor/effectEditor.h"
#include "effects/effectHost.h"

// An editor still open when the program quits goes with the record.
uiState::~uiState() { delete editor; }

void uiStateOpen(effectHost* host) {
  if (!host->ui) host->ui = new uiState;
}

void uiStateClose(effectHost* host) {
  delete host->ui;
  host->ui = nullptr;
}
