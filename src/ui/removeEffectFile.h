// The y/N question before an effect file is removed (modeRemoveEffectFile).
#pragma once

#include <string>

struct effectHost;

void handleRemoveEffectFileKey(effectHost* host, int key);
// The browser with the question (Ctrl+L, a new terminal size).
void drawRemoveEffectFileScreen(effectHost* host);

// The file a name typed in the browser stands for: below the directory
// shown, never outside effectsDir; empty when the name climbs out of it.
std::string effectFileToRemove(const effectHost* host, const std::string& name);
