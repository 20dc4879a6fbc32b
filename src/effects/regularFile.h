// Every file a user can name is opened through openRegularFile: the open
// itself never waits (a FIFO without a writer or a device would otherwise
// hold the caller, and with the host lock the audio thread, for good), and
// anything but a regular file is refused before a byte is read.
#pragma once

#include <cstdio>
#include <string>

#include "effects/fileHandle.h"

// writing truncates; updating keeps what the file holds ("r+b").
enum class openFor { reading, writing, updating };

// The failure of an open: an errno value, or kNotRegularFile for a path
// that names a FIFO, a device, a socket or a directory.
constexpr int kNotRegularFile = -1;

// Opens a regular file for reading, or for writing or updating (created
// when missing; truncated for writing once it is known to be regular);
// nullptr with *error set when it cannot. Never blocks, so it may run in a
// pending @slider on the audio thread (as fopen did there before).
std::FILE* openRegularStream(const char* path, openFor use, int* error = nullptr);
fileHandle openRegularFile(const std::string& path, openFor use = openFor::reading, int* error = nullptr);

// The reason for an error from the above or from errno: "not a regular
// file", "Permission denied", "No space left on device".
std::string fileErrorText(int error);

// A name the user typed for a file holds a control character (a tab, a
// line feed): such names are refused, since a preset keeps one name a line.
bool hasControlCharacter(const std::string& name);
constexpr const char* kControlCharacterNameMessage = "Names cannot hold control characters (tabs, line feeds)";
