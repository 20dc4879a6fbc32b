// Escape sequences typed or sent by terminals that curses did not turn into
// keys: ESC O P to ESC O [ are F1 to F12. The curses escape delay is 0, so a
// lone ESC is held here and delivered after 333 ms without a further key.
#pragma once

#include <cstdint>

struct escDecoder {
  int state = 0;             // 0 idle, 1 after ESC, 2 after ESC and "O"
  std::int64_t lastMs = 0;   // when the decoder last saw a key or timed out
};

constexpr int kEscDelayMs = 333;

// Feeds one read (a uiKey code, or kNoKey when none was waiting) at time
// nowMs; returns the key to act on, or kNoKey.
int decodeEscape(escDecoder& d, int key, std::int64_t nowMs);

// 127 is Backspace; F7 and F8 act as F11 and F12.
int translateKey(int key);
