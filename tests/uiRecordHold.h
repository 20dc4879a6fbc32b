// A bare test host with the interface's record for as long as the holder
// lives, as the interface's start and stop give it on the terminal.
#pragma once

#include "effects/effectHost.h"
#include "ui/uiState.h"

class uiRecordHold {
 public:
  explicit uiRecordHold(effectHost* host) : host_(host) { uiStateOpen(host_); }
  ~uiRecordHold() { uiStateClose(host_); }
  uiRecordHold(const uiRecordHold&) = delete;
  uiRecordHold& operator=(const uiRecordHold&) = delete;

 private:
  effectHost* host_;
};
