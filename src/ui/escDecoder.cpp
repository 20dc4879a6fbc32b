#include "ui/escDecoder.h"

#include "ui/uiKey.h"

int decodeEscape(escDecoder& d, int key, std::int64_t nowMs) {
  const bool timedOut = d.state != 0 && nowMs - d.lastMs > kEscDelayMs;
  if (key == kNoKey && !timedOut) return kNoKey;
  d.lastMs = nowMs;
  if (d.state == 0) {
    if (key != keyEsc) return key;
    d.state = 1;
    return kNoKey;
  }
  if (d.state == 1 && key == 'O') {
    d.state = 2;
    return kNoKey;
  }
  if (d.state == 2 && key >= 'P' && key <= '[') {
    d.state = 0;
    return keyF1 + (key - 'P');
  }
  // The sequence is broken (or timed out): ESC alone, and the key that broke
  // it is dropped.
  d.state = 0;
  return keyEsc;
}

int translateKey(int key) {
  if (key == 127) return keyBackspace;
  if (key == functionKey(7)) return functionKey(11);
  if (key == functionKey(8)) return functionKey(12);
  return key;
}
