// Finding the file a typed or remembered name stands for in a file
// slider's list (and the data browser's).
#pragma once

#include <string>
#include <vector>

// The entry name stands for, compared without case: the exact name, or the
// name plus one extension; failing that, the entry sharing the longest
// beginning with it (the first of equals). -1 when no entry shares a
// character.
int matchSelection(const std::vector<std::string>& list, const std::string& name);
