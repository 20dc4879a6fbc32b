// The main screen: status line, queue strip, effect area, message line, key
// legend or prompt, title line. Every operation draws through host->ui->screen
// with the host lock held and leaves the cursor parked at the bottom right.
#pragma once

struct effectHost;

// The prompt of move mode. drawMainScreen knows it (and host->ui->promptText,
// the value entry's prompt) by its address and then shows the moved effect,
// or the value being typed, highlighted.
extern const char kMovePrompt[];

// slidersOnly: redraw just the selected slider line; otherwise erase and
// draw everything, with prompt on the prompt row (nullptr: the key legend).
void drawMainScreen(effectHost* host, const char* prompt, int slidersOnly);
void drawStatusLine(effectHost* host);
// Redraws in place the lines of the sliders of effect `index` named by mask
// (bit k = slider k), where the last full redraw put them.
void drawSliderLines(effectHost* host, int index, int mask);
// ":%uo:%uu:" at the right end of the status line when the counts changed
// since they were last drawn and one of them is not 0.
void drawXrunCounters(effectHost* host);
// Moves firstVisible until the selected effect is drawn whole, redrawing
// (with prompt) at most `passes` times.
void scrollToSelection(effectHost* host, int passes, const char* prompt = nullptr);
