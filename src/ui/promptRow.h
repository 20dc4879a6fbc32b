// The prompt row (LINES-2) of the browsers and the preset screen: questions,
// prompts and the echo of what is being typed, in colour pair 2 across the
// whole row.
#pragma once

#include <string>

#include "ui/screenRow.h"

struct effectHost;

// text cut to at most width characters, the rest of the row cleared in the
// same colour.
screenRow promptRow(const std::string& text, int width, uiAttr attr);
// Draws text as the whole prompt row.
void drawPromptRow(effectHost* host, const std::string& text);
// Draws text from column col of the prompt row, cut to COLS - col - 1
// characters; what is left of the row before col stays.
void drawPromptEcho(effectHost* host, int col, const std::string& text);
