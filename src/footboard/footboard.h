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
// Sends ch to the display; -1 sends the last character again.
void footboardShow(int ch);
// Reads what the board sent: knob moves are applied at once, a button
// comes back as a key ("0" to "9"), -1 when there is none. Bytes after a
// button wait for the next poll.
int footboardPoll(effectHost* host);
// The display at rest: "-" in footboard trigger mode, else the bank letter.
void footboardShowBank(const effectHost* host);
