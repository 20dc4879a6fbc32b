// The texts of the main screen that do not need the terminal: the title
// line and the status line.
#pragma once

#include <string>

struct effectHost;

// titleText = "Quarvelle v0.991[ : description] : <rate>Hz <n>ch [(f)]<bits>bps[ : buffer]".
void setTitleLine(effectHost* host, const std::string& description, const std::string& bufferText);
// "2/3 effects active, preset bank A, last preset B3 'desc'", without cutting.
std::string statusLineText(const effectHost* host);
