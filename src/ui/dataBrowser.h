// The data file browser of a file slider: the data files of the slider's
// directory, to choose the slider's file, edit or create a text data file,
// or remove one.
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
