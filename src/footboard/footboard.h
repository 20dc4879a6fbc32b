// The serial footboard: ten buttons, eight knobs (5 to 8 also send absolute
// positions, as expression pedals do) and a one-character display. Without
// an open port every operation does nothing.
#pragma once

struct effectHost;

// Opens and configures the port (closing one already open): 0 on success,
// -1 when it cannot be opened, -2 when it is no serial port or refuses the
// settings; errno then tells why. The program runs on without a footboard.
int footboardOpen(const char* path);
// Restores the port's settings as found and closes it.
void footboardClose();
// Sends ch to the display; kFootShowAgain sends the last character again.
constexpr int kFootShowAgain = -1;
void footboardShow(int ch);
// Reads what the board sent: knob moves are applied at once, a button
// comes back as a key ("0" to "9"), -1 when there is none. Bytes after a
// button wait for the next poll.
int footboardPoll(effectHost* host);
// The display at rest: "-" in footboard trigger mode, else the bank letter.
void footboardShowBank(const effectHost* host);

// The display shows one character as a pattern of segments, one byte per
// character. The segment byte for ch: letters in either case, digits, "-",
// "_" and "/"; any other character is blank (0).
unsigned char footDisplayCode(int ch);

// What a button does in the keyboard pass. Buttons 8, 9 and 0 are typed
// digits (triggers on the main screen); 1 to 7 depend on the screen: in an
// editor they fire triggers 1 to 7; 7 toggles footboard trigger mode, in
// which 1 to 6 fire triggers too (except on the preset bank screen); 5 and
// 6 step the bank (F11 and F12 where those keys do it); 1 to 4 load presets
// 1 to 4 of the bank (F1 to F4), leaving a browser or prompt for the main
// screen first.
//
// button: the key footboardPoll returned ("0" to "9", or -1 for none).
// Returns the key for the screen's handler, or -1 when the button was
// handled here or there is none.
int footButtonKey(effectHost* host, int button);
