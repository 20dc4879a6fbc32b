// What a footboard button does in the keyboard pass. Buttons 8, 9 and 0 are
// typed digits (triggers on the main screen); 1 to 7 depend on the screen:
// in an editor they fire triggers 1 to 7; 7 toggles footboard trigger mode,
// in which 1 to 6 fire triggers too (except on the preset bank screen);
// 5 and 6 step the bank (F11 and F12 where those keys do it); 1 to 4 load
// presets 1 to 4 of the bank (F1 to F4), leaving a browser or prompt for
// the main screen first.
#pragma once

struct effectHost;

// button: the key footboardPoll returned ("0" to "9", or -1 for none).
// Returns the key for the screen's handler, or -1 when the button was
// handled here or there is none.
int footButtonKey(effectHost* host, int button);
