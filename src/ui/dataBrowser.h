// The data file browser of a file slider and its keys: the data files of
// the slider's directory, to choose the slider's file, edit or create a
// text data file, or remove one.
#pragma once

#include <string>
#include <vector>

struct effectHost;
struct effectInstance;
struct sliderDef;

// The selected effect's selected slider when it is a file slider, else
// nullptr; *fx and *index (when given) name the effect and the slider.
sliderDef* selectedFileSlider(const effectHost* host, effectInstance** fx = nullptr, int* index = nullptr);

// The directory the browser lists: dataDir, the slider's data directory,
// then dataBrowsePath.
std::string dataBrowseDirectory(const effectHost* host);


// Draws the browser; with cursorMoved 0 the directory is always read again.
// preselect, when not empty, names the entry to highlight.
void browseDataFiles(effectHost* host, int cursorMoved, const std::string& preselect = "");

// Enter on a file slider: the browser opens in the directory of the
// slider's current file, with that file highlighted.
void openDataBrowser(effectHost* host);

// The keys of the data file browser (modeDataBrowser).

void handleDataBrowserKey(effectHost* host, int key);

// The path of a text data file named in the browser: dataDir, the slider's
// data directory, dataBrowsePath, the name and ".txt".
std::string dataTextFilePath(const effectHost* host, const std::string& name);

// The y/N question before a data file is removed (modeRemoveDataFile).

void handleRemoveDataFileKey(effectHost* host, int key);
// The browser with the question, after a new terminal size.
void drawRemoveDataFileScreen(effectHost* host);

// The entry of the browser's list that the prompt names: the highlighted
// one while the prompt holds its name, else a file entry whose name (with or
// without its extension) is the typed text; -1 for none. Directories are
// never named.
int dataEntryToRemove(const std::vector<std::string>& list, int cursor, const std::string& typed);
