// The typing rules shared by every prompt that collects a line of text in
// host->ui->inputLine, and the answer of a y/N question.
#pragma once

struct effectHost;

// Longest line a prompt collects (inputLine holds it and its terminator).
constexpr int kInputLineMax = 119;

bool isEnterKey(int key);
bool isBackspaceKey(int key);

// A typed character (white space or a graphic character, Enter excepted)
// is appended while the line has room; Backspace removes the last character. True when the
// key was one of those (even when the line could not change), false for
// every other key, which the prompt handles itself.
bool typeIntoLine(effectHost* host, int key);
// Removes the last character of inputLine, if any.
void eraseLastTyped(effectHost* host);
// Appends ch to inputLine when it has room.
void appendTyped(effectHost* host, char ch);

// 1 for "y" or "Y", 0 for any other letter, digit or printable character,
// -1 for keys that do not answer (arrows, function and control keys); the
// question handles Ctrl+L itself.
int yesNoAnswer(int key);
