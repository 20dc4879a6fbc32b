// The y/N question before a data file is removed (modeRemoveDataFile).
#pragma once

#include <string>
#include <vector>

struct effectHost;

void handleRemoveDataFileKey(effectHost* host, int key);
// The browser with the question, after a new terminal size.
void drawRemoveDataFileScreen(effectHost* host);

// The entry of the browser's list that the prompt names: the highlighted
// one while the prompt holds its name, else a file entry whose name (with or
// without its extension) is the typed text; -1 for none. Directories are
// never named.
int dataEntryToRemove(const std::vector<std::string>& list, int cursor, const std::string& typed);
