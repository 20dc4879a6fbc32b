// The main screen and its keys: status line, queue strip, effect area,
// message line, key legend or prompt, title line; the commands, the
// selection and the arrow keys' slider steps. Every drawing operation goes
// through host->ui->screen with the host lock held and leaves the cursor
// parked at the bottom right.
#pragma once

#include <array>
#include <string>

#include "ui/screenRow.h"

struct effectHost;
struct effectInstance;

// The prompt of move mode. drawMainScreen knows it (and host->ui->promptText,
// the value entry's prompt) by its address and then shows the moved effect,
// or the value being typed, highlighted.
extern const char kMovePrompt[];

// What drawMainScreen draws again.
enum class screenRedraw {
  whole,           // erase and draw everything, prompt on the prompt row (nullptr: the key legend)
  selectedSlider,  // just the selected slider's line
};

void drawMainScreen(effectHost* host, const char* prompt, screenRedraw scope);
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

// The commands of the main screen (and the keys that pass through the
// oscilloscope view).

void handleMainKey(effectHost* host, int key);

// Walking the selection over the main screen: Down and Up go through every
// slider line of every effect, Page Down and Page Up jump whole effects and
// keep each effect's own selected slider.

void selectNext(effectHost* host, int byEffect);
void selectPrevious(effectHost* host, int byEffect);

// The first or last slider of fx that exists; -1 when it has none.
int firstExistingSlider(const effectInstance& fx);
int lastExistingSlider(const effectInstance& fx);

// The arrow keys' step of the selected slider.

// Moves the selected slider of the selected effect by delta x its
// stepRange (a file slider by one file), kept within its range when it has
// one, and applies the change. 1 when a value changed, 0 when there is no
// such slider.
int nudgeSlider(effectHost* host, double delta);

// One slider line of the effect area: "    Gain (dB): -6.0", with the
// attached footboard knob shown as "<3>" in the leading blanks.

struct sliderLine {
  screenRow row;        // drawn from column host->ui->sliderColumn
  int nameLength = 0;   // the value text starts this far into the line
};

// Slider k of fx on a screen `cols` wide: the name part in lineAttr and the
// value text in valueAttr, the rest of the row blanked in lineAttr.
sliderLine sliderLineRow(const effectHost* host, const effectInstance& fx, int k, int cols, uiAttr lineAttr,
                         uiAttr valueAttr);

// The queue strip: a narrow column left of the effect area with the file
// names of the queued effects, scrolled so the selected one stays in view
// (twelve carets on its first row tell that effects lie above).

// The first queue index the strip shows on a screen of `lines` rows.
int queueStripFirst(const effectHost* host, int lines);
// Strip row r (1 to lines - 3) as host->ui->sliderColumn cells ending in a
// bold "|"; only meaningful when sliderColumn is 3 or more.
screenRow queueStripRow(const effectHost* host, int r, int lines);

// Row 0 of the main screen: the queue's counts, the preset bank and the
// last preset, with the audio's overrun and underrun counters at its right
// end.

// "2/3 effects active, preset bank A, last preset B3 'desc'" cut to
// cols - 1 characters, on the status colour to the end of the row.
screenRow statusLineRow(const effectHost* host, int cols);

// The audio's overrun and underrun counts, read as the audio threads count
// them: without the host lock.
struct xrunCounts {
  unsigned overruns = 0, underruns = 0;
  bool any() const { return overruns || underruns; }
};
xrunCounts readXrunCounts(const effectHost* host);

// ":2o:0u:", drawn so that it ends at the last column.
std::string xrunCounterText(unsigned overruns, unsigned underruns);

// The texts of the main screen that do not need the terminal: the title
// line and the status line.

// titleText = "Quarvelle v0.991[ : description] : <rate>Hz <n>ch [(f)]<bits>bps[ : buffer]".
void setTitleLine(effectHost* host, const std::string& description, const std::string& bufferText);
// "2/3 effects active, preset bank A, last preset B3 'desc'", without cutting.
std::string statusLineText(const effectHost* host);

// The key legend on the prompt row of the main screen. Writeout and Quit
// are left out while their locks are on.

// colorAttr as the host holds it (entry 1 is the legend's colour).
screenRow keyLegendRow(const std::array<uiAttr, 8>& colorAttr, int noQuit, int noWriteout);
