// The typing rules of every prompt that collects text in inputLine, and the
// answer to a y/N question.
#pragma once

struct effectHost;

// A key that types itself: a code of at most 255 that is white space or a
// graphic character in the POSIX locale.
bool isTypedCharacter(int key);
// Line feed or carriage return.
bool isEnterKey(int key);
// Backspace removes the last character; a typed character is appended while
// the line holds at most 118 characters (so it never exceeds 119). True
// when the key was one of the two, whether or not the line changed.
bool typeIntoLine(effectHost* host, int key);
// 1 for "y" or "Y", 0 for any other alphanumeric or printable key, -1 for a
// key that does not answer (arrows, function keys, control characters).
int yesNoAnswer(int key);
