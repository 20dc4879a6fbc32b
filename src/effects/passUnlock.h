// Work inside a keyboard pass that must not keep the audio thread waiting
// (reading, parsing and compiling effects, freeing old ones): the pass's hold
// on the host lock is given up for the guard's lifetime and taken back
// after. Outside a pass, or when the hold is already given up, nothing
// happens and the caller's own arrangement stands.
#pragma once

#include <mutex>

#include "effects/effectHost.h"

class passUnlock {
 public:
  explicit passUnlock(effectHost* host)
      : hold_(host->passLock && host->passLock->owns_lock() ? host->passLock : nullptr) {
    if (hold_) hold_->unlock();
  }
  ~passUnlock() {
    if (hold_) hold_->lock();
  }
  passUnlock(const passUnlock&) = delete;
  passUnlock& operator=(const passUnlock&) = delete;

 private:
  std::unique_lock<std::mutex>* hold_;
};
