// Key codes of the interface, independent of curses. Codes 0 to 255 are the
// characters themselves (27 is ESC, 13 and 10 are Enter, 127 is delivered
// as keyBackspace after translation); the named keys lie above them.
#pragma once

enum uiKey : int {
  kNoKey = -1,
  keyEsc = 27,
  keyUp = 0x101,
  keyDown,
  keyLeft,
  keyRight,
  keyHome,
  keyEnd,
  keyPageUp,
  keyPageDown,
  keyInsert,
  keyDelete,
  keyBackspace,
  keyResize,  // the terminal changed size
  keyUnknown,  // a key the front end reads but the interface has no use for
  // Shifted movement keys (the editor extends its selection with them) and
  // the terminal's suspend key (undo in the editor).
  keyShiftUp,
  keyShiftDown,
  keyShiftLeft,
  keyShiftRight,
  keyShiftHome,
  keyShiftEnd,
  keySuspend,
  keyF1 = 0x120,
  keyF12 = keyF1 + 11,
};

constexpr int functionKey(int n) { return keyF1 + n - 1; }
constexpr bool isFunctionKey(int key) { return key >= keyF1 && key <= keyF12; }
constexpr int ctrlKey(char letter) { return letter & 0x1f; }
