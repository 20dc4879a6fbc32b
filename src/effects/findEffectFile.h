// Finding an effect by its file name anywhere below the effects directory,
// so that presets and typed names keep working after files move between
// subdirectories.
#pragma once

#include <string>

struct effectHost;

// Depth-first search below base/relative for a file named fileName
// (ignoring case). On success found holds its path relative to base.
bool findEffectFile(effectHost* host, const std::string& base, const std::string& relative,
                    const std::string& fileName, std::string& found);
