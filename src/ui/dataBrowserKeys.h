// The keys of the data file browser (modeDataBrowser).
#pragma once

#include <string>

struct effectHost;

void handleDataBrowserKey(effectHost* host, int key);

// The path of a text data file named in the browser: dataDir, the slider's
// data directory, dataBrowsePath, the name and ".txt".
std::string dataTextFilePath(const effectHost* host, const std::string& name);
