/*
 * Draws the main screen and handles its keys. A full redraw erases the terminal and lays it out:
 * the status line on row 0, effect blocks from row 1 to lines - 4, the queue strip over those rows
 * at the left, the message on lines - 3, the prompt or key legend on lines - 2, and the title on
 * the last row. While drawing, it records each slider's screen position and firstVisible,
 * lastVisible and lastDrawn in host->ui. drawSliderLines, scrollToSelection and the selection walk
 * read these values, so they are only right after a full redraw of the current layout. Each key
 * changes the selection or the host's flags and then redraws as much as the change needs.
 */
#include "ui/mainScreen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "editor/effectEditing.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/effectQueue.h"
#include "effects/uiMode.h"
#include "effects/updateSliders.h"
#include "ui/dataBrowser.h"
#include "ui/effectBrowser.h"
#include "ui/mainPrompts.h"
#include "ui/mainScreenRows.h"
#include "ui/presetBank.h"
#include "ui/scope.h"
#include "ui/terminal.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

// Compared by address, not by text: passing this very array as prompt makes the effect blocks draw
// in move mode.
const char kMovePrompt[] = "Use up/down to move, ESC or ENTER when finished";

namespace {

constexpr int kErrorLine = -1;  // in a block's line list: the "ERROR IN CODE" line

// Keeps at most room characters; a negative room gives an empty view, and a room past the end
// keeps all of it.
std::string_view cut(std::string_view text, int room) {
  return text.substr(0, static_cast<size_t>(std::clamp(room, 0, static_cast<int>(text.size()))));
}

// Draws effect i's block from `row`; false when the effect area is full.
bool drawEffectBlock(effectHost* host, int i, int& row, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  const int cols = s.cols(), lastRow = s.lines() - 4;
  const bool moving = prompt == kMovePrompt;
  const bool editing = prompt != nullptr && prompt == host->ui->promptText;
  effectInstance& fx = *host->queue[i];
  drawScreenRow(s, row, host->ui->sliderColumn, effectTitleRow(host, i, cols, moving));
  // Every slider's position is zeroed first, so a slider whose line does not fit keeps 0,0 and
  // drawSliderLines later skips it.
  for (sliderDef& d : fx.sliders) d.screenRow = d.screenCol = 0;

  std::vector<int> lines;
  // The error line, when any section has an error, comes before the slider lines.
  if (hasCodeError(fx)) lines.push_back(kErrorLine);
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) lines.push_back(k);

  const uiAttr b = effectBlockAttr(host, i, moving);
  // row is advanced before each line and checked against lastRow = lines - 4; room tells whether
  // the row just reached may still be drawn. Example with lastRow 20: a title on 19 and one slider
  // put the slider on 20, then row becomes 21 and room is false, so the caller stops after this
  // block.
  bool room = ++row <= lastRow;
  size_t drawn = 0;
  for (; drawn < lines.size() && room; drawn++, room = ++row <= lastRow) {
    const int k = lines[drawn];
    if (k == kErrorLine) {
      drawScreenRow(s, row, host->ui->sliderColumn, codeErrorRow(host, fx, cols));
      continue;
    }
    // In move mode no slider is highlighted; the moved block shows in the prompt colour instead.
    const bool selected = i == host->selectedEffect && k == fx.selectedSlider && !moving;
    const uiAttr lineAttr = selected ? host->ui->colorAttr[colorHighlight] : b;
    // While the value entry runs (prompt is host->ui->promptText itself), the selected slider's
    // value is drawn in the prompt colour.
    const sliderLine line = sliderLineRow(host, fx, k, cols, lineAttr, selected && editing ? host->ui->colorAttr[colorPrompt] : lineAttr);
    drawScreenRow(s, row, host->ui->sliderColumn, line.row);
    fx.sliders[k].screenRow = row;
    fx.sliders[k].screenCol = line.nameLength + 2;
    // valueRow and valueCol tell the value entry where the selected slider's value text stands on
    // screen.
    if (selected) {
      host->ui->valueRow = row;
      host->ui->valueCol = host->ui->sliderColumn + line.nameLength;
    }
  }
  // A block drawn to its last line counts as visible even when it filled
  // the area exactly.
  if (drawn == lines.size()) host->ui->lastVisible = i;
  return room;
}

// Draws blocks from firstVisible downward from row 1. lastDrawn becomes the index of the block
// that met the end of the area, whether drawn in part or to its last row, or n when every block
// fit with a row to spare.
void drawEffectArea(effectHost* host, const char* prompt) {
  int row = 1;
  const int n = queueLength(host);
  for (int i = std::max(host->ui->firstVisible, 0); i < n; i++) {
    if (!drawEffectBlock(host, i, row, prompt)) {
      host->ui->lastDrawn = i;
      return;
    }
  }
  host->ui->lastDrawn = n;
}

void drawNotice(effectHost* host) {
  terminalScreen& s = *host->ui->screen;
  // The notice is centred on the rows above the message line and cut to the screen width.
  const std::string_view notice = cut("No effects active -- hit A to add an effect", s.cols());
  s.put((s.lines() - 3) / 2 + 1, (s.cols() - static_cast<int>(notice.size())) / 2, notice, host->ui->colorAttr[colorStatus]);
}

void drawPromptRow(effectHost* host, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  // A prompt fills the prompt row (lines - 2) in the prompt colour; without one, the key legend is
  // drawn, leaving out W and Q while their locks are on.
  if (prompt) {
    screenRow row;
    row.add(prompt, host->ui->colorAttr[colorPrompt]);
    row.clearAttr = host->ui->colorAttr[colorPrompt];
    drawScreenRow(s, s.lines() - 2, 0, row);
  } else {
    drawScreenRow(s, s.lines() - 2, 0, keyLegendRow(host->ui->colorAttr, host->noQuit, host->noWriteout));
  }
}

void drawFullScreen(effectHost* host, const char* prompt) {
  terminalScreen& s = *host->ui->screen;
  const int lines = s.lines(), cols = s.cols();
  // -1 becomes the largest unsigned value and so never equals a count read back; drawXrunCounters
  // then draws the counters again over the freshly erased status row.
  host->ui->shownOverruns = host->ui->shownUnderruns = -1;
  const int n = queueLength(host);
  // A selection past the end of the queue is pulled back to the last effect.
  if (host->selectedEffect >= n && host->selectedEffect > 0) host->selectedEffect = n - 1;
  // Set again where the selected slider is drawn; 0 tells the value entry
  // that it is not on screen.
  host->ui->valueRow = host->ui->valueCol = 0;
  s.erase();
  drawScreenRow(s, 0, 0, statusLineRow(host, cols));
  if (n == 0) {
    drawNotice(host);
  } else {
    drawEffectArea(host, prompt);
    // sliderColumn 2 means the strip is hidden. The strip is drawn after the blocks, and its rows
    // leave the rest of each line as the blocks drew it.
    if (host->ui->sliderColumn >= 3)
      for (int r = 1; r <= lines - 3; r++) drawScreenRow(s, r, 0, queueStripRow(host, r, lines));
  }
  // Drawn over the strip's last row, which is not cleared first.
  if (host->statusText[0]) s.put(lines - 3, 0, cut(host->statusText, cols - 10), host->ui->colorAttr[colorPrompt]);
  drawPromptRow(host, prompt);
  // The title is cut to cols - 1, so the last column of the last row is not written.
  s.put(lines - 1, 0, cut(host->ui->titleText, cols - 1), kAttrPlain);
  s.parkCursor();
}

}  // namespace

void drawMainScreen(effectHost* host, const char* prompt, screenRedraw scope) {
  if (!host->ui || !host->ui->screen) return;
  // This scope skips the size check and the erase: drawSliderLines checks the size itself and
  // draws only where the last full redraw put the line.
  if (scope == screenRedraw::selectedSlider) {
    const effectInstance* fx = queueAt(host, host->selectedEffect);
    // Nothing is redrawn when the selected effect has no slider selected in 0..7.
    if (fx && fx->selectedSlider >= 0 && fx->selectedSlider < 8)
      drawSliderLines(host, host->selectedEffect, 1 << fx->selectedSlider);
    return;
  }
  if (terminalTooSmall(*host->ui->screen)) {
    drawTooSmall(*host->ui->screen);
    return;
  }
  drawFullScreen(host, prompt);
}

void drawStatusLine(effectHost* host) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  terminalScreen& s = *host->ui->screen;
  drawScreenRow(s, 0, 0, statusLineRow(host, s.cols()));
  s.parkCursor();
}

void drawSliderLines(effectHost* host, int index, int mask) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  // Only effects between firstVisible and lastDrawn have lines on screen, and only in modeMain.
  if (index < host->ui->firstVisible || index > host->ui->lastDrawn || host->uiMode != modeMain) return;
  effectInstance* fx = queueAt(host, index);
  if (!fx) return;
  terminalScreen& s = *host->ui->screen;
  // Same colours as effectBlockAttr outside move mode. Both parts of the line get this one
  // attribute, so no value shows in the prompt colour here.
  const uiAttr b = (fx->bypassed || host->bypassAll) ? kAttrPlain : host->ui->colorAttr[index % 2 == 0 ? colorEffectEven : colorEffectOdd];
  // The loop ends once no higher bits remain in mask; sliders not drawn at the last full redraw
  // (position 0,0) are skipped.
  for (int k = 0; k < 8 && (mask >> k) != 0; k++) {
    const sliderDef& d = fx->sliders[k];
    if (!(mask & (1 << k)) || !sliderExists(*fx, k) || (d.screenRow == 0 && d.screenCol == 0)) continue;
    const bool selected = index == host->selectedEffect && k == fx->selectedSlider;
    const uiAttr attr = selected ? host->ui->colorAttr[colorHighlight] : b;
    drawScreenRow(s, d.screenRow, host->ui->sliderColumn, sliderLineRow(host, *fx, k, s.cols(), attr, attr).row);
  }
  s.parkCursor();
}

void drawXrunCounters(effectHost* host) {
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  const auto [overruns, underruns] = readXrunCounts(host);
  // Skipped when the counts are as last drawn, and when both are 0, so nothing appears until a
  // first overrun or underrun.
  if (overruns == static_cast<unsigned>(host->ui->shownOverruns) && underruns == static_cast<unsigned>(host->ui->shownUnderruns))
    return;
  if (overruns == 0 && underruns == 0) return;
  host->ui->shownOverruns = static_cast<int>(overruns);
  host->ui->shownUnderruns = static_cast<int>(underruns);
  terminalScreen& s = *host->ui->screen;
  const std::string text = xrunCounterText(overruns, underruns);
  // Right-aligned on row 0, over the blanks that statusLineRow keeps free for it.
  s.put(0, std::max(s.cols() - static_cast<int>(text.size()), 0), text, host->ui->colorAttr[colorStatus]);
  s.parkCursor();
}

void scrollToSelection(effectHost* host, int passes, const char* prompt) {
  // Nothing is laid out on a terminal too small to use.
  if (!host->ui || !host->ui->screen || terminalTooSmall(*host->ui->screen)) return;
  // Each pass compares the selection with firstVisible and lastVisible from the last redraw, sets
  // a new top and redraws, so lastVisible is current for the next pass. An effect above the top
  // becomes the top. One below lastVisible is moved toward the middle, except on the last pass,
  // where it becomes the top. Example: top 2, lastVisible 6 and selection 9 give newTop = 9 - (6 -
  // 2) / 2 = 7.
  for (; passes > 0; passes--) {
    const int top = host->ui->firstVisible;
    int newTop = top;
    if (host->selectedEffect < top)
      newTop = host->selectedEffect;
    else if (host->selectedEffect > host->ui->lastVisible)
      newTop = passes == 1 ? host->selectedEffect : host->selectedEffect - (host->ui->lastVisible - top) / 2;
    // Stops early once the selection needs no move.
    if (newTop == top) return;
    host->ui->firstVisible = newTop;
    drawMainScreen(host, prompt, screenRedraw::whole);
  }
}

namespace {

effectInstance* selectedEffect(effectHost* host) { return queueAt(host, host->selectedEffect); }

bool hasSelectedSlider(effectHost* host) {
  const effectInstance* fx = selectedEffect(host);
  return fx && sliderExists(*fx, fx->selectedSlider);
}

void redraw(effectHost* host) { drawMainScreen(host, nullptr, screenRedraw::whole); }

// Tab: the queue strip comes and goes.
void toggleStrip(effectHost* host) {
  // Example: on 80 columns the strip takes 20; below 12 columns cols / 4 is under 3 and the strip
  // stays hidden.
  host->ui->sliderColumn = host->ui->sliderColumn == 2 ? host->ui->screen->cols() / 4 : 2;
  redraw(host);
}

void enterOnSlider(effectHost* host) {
  // The input line and message are cleared even when no slider is selected. A file slider opens
  // the data browser; any other slider starts value entry.
  host->ui->inputLine[0] = 0;
  host->statusText[0] = 0;
  if (!hasSelectedSlider(host)) return;
  if (selectedFileSlider(host)) {
    openDataBrowser(host);
    return;
  }
  startValueEntry(host);
}

void removeSelected(effectHost* host) {
  queueRemove(host, host->selectedEffect);
  const int n = queueLength(host);
  // When the removed effect was at or past the new last one, the selection moves to the new last;
  // removing index 2 of 3 selects 1. Up to three scroll passes then bring it into view.
  if (host->selectedEffect > 0 && host->selectedEffect >= n - 1) host->selectedEffect = n - 1;
  redraw(host);
  scrollToSelection(host, 3);
}

void goHome(effectHost* host) {
  // The first effect and its first slider; an effect with no sliders keeps its selectedSlider.
  host->selectedEffect = 0;
  host->ui->firstVisible = 0;
  if (effectInstance* fx = selectedEffect(host)) {
    const int k = firstExistingSlider(*fx);
    if (k >= 0) fx->selectedSlider = k;
  }
  redraw(host);
}

void goEnd(effectHost* host) {
  // Does nothing on an empty queue; otherwise selects the last effect's last slider and scrolls it
  // into view.
  if (queueLength(host) == 0) return;
  host->selectedEffect = queueLength(host) - 1;
  effectInstance* fx = selectedEffect(host);
  const int k = lastExistingSlider(*fx);
  if (k >= 0) fx->selectedSlider = k;
  redraw(host);
  scrollToSelection(host, 3);
}

void nudge(effectHost* host, double delta) {
  // Only the selected slider's line is redrawn, since the block layout does not change.
  if (nudgeSlider(host, delta)) drawMainScreen(host, nullptr, screenRedraw::selectedSlider);
}

}  // namespace

void handleMainKey(effectHost* host, int key) {
  // Letters act in either case; only Shift+B and b are told apart.
  const int k = key >= 'a' && key <= 'z' && key != 'b' ? key - 'a' + 'A' : key;
  switch (k) {
    case 'E':
    case ctrlKey('E'): startEffectEditing(host); break;
    case '\t': toggleStrip(host); break;
    case '\n':
    case '\r': enterOnSlider(host); break;
    case ctrlKey('L'):
      redraw(host);
      // Ctrl+L draws the screen and then has the terminal repaint all of it.
      host->ui->screen->repaint();
      break;
    case ctrlKey('O'): startScope(host); break;
    case 'B':
      host->bypassAll = !host->bypassAll;
      redraw(host);
      break;
    case 'b':
      if (queueBypass(host, host->selectedEffect)) redraw(host);
      break;
    case 'D':
    case keyDelete: removeSelected(host); break;
    case 'K':
      if (hasSelectedSlider(host)) startKnobSelect(host);
      break;
    case 'M': startMove(host); break;
    case 'A':
    case keyInsert: openAddEffect(host); break;
    case 'L': openPresetBank(host, 1); break;
    case 'S': openPresetBank(host, 0); break;
    case 'W': writeoutCommand(host); break;
    case 'Q':
    case ctrlKey('C'):  // raw mode delivers Ctrl+C as a key, not as SIGINT
      // Refused silently while quitting is locked.
      if (!host->noQuit) host->quitRequests = host->quitRequests + 1;
      break;
    case keyDown: selectNext(host, 0); break;
    case keyPageDown: selectNext(host, 1); break;
    case keyUp: selectPrevious(host, 0); break;
    case keyPageUp: selectPrevious(host, 1); break;
    // Left and Right step by a hundredth of the slider's stepRange; a file slider moves by one
    // file.
    case keyLeft: nudge(host, -0.01); break;
    case keyRight: nudge(host, 0.01); break;
    case keyHome: goHome(host); break;
    case keyEnd: goEnd(host); break;
    case functionKey(11): stepPresetBank(host, -1); break;
    case functionKey(12): stepPresetBank(host, 1); break;
    default:
      // Digits set a trigger bit: key '3' sets bit 3 (value 8) of triggerPending. F1 to F10 load
      // preset slots 1 to 10.
      if (k >= '0' && k <= '9') host->triggerPending |= 1 << (k - '0');
      else if (k >= functionKey(1) && k <= functionKey(10)) loadPresetSlot(host, k - functionKey(1) + 1);
      break;
  }
}

namespace {

// Within one effect: the next (step 1) or previous (step -1) existing
// slider after the selected one; false at the end.
bool stepWithinEffect(effectHost* host, int step) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx) return false;
  const int from = fx->selectedSlider;
  // No slider can follow 7 or precede 0. A from of -1 starts the forward search at 0.
  if (step > 0 ? from > 6 : from <= 0) return false;
  for (int k = step > 0 ? std::max(from + 1, 0) : std::min(from - 1, 7); k >= 0 && k < 8; k += step) {
    if (!sliderExists(*fx, k)) continue;
    fx->selectedSlider = k;
    // Only the old and the new line are redrawn. Example: from 2, with slider 3 missing and 4
    // present, selects 4 with mask 0x14.
    int mask = 1 << k;
    if (from >= 0 && from < 8) mask |= 1 << from;
    drawSliderLines(host, host->selectedEffect, mask);
    return true;
  }
  return false;
}

void selectSliderIn(effectHost* host, int k) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  // A negative k (an effect without sliders) leaves selectedSlider as it was.
  if (fx && k >= 0) fx->selectedSlider = k;
}

}  // namespace

int firstExistingSlider(const effectInstance& fx) {
  for (int k = 0; k < 8; k++)
    if (sliderExists(fx, k)) return k;
  return -1;
}

int lastExistingSlider(const effectInstance& fx) {
  for (int k = 7; k >= 0; k--)
    if (sliderExists(fx, k)) return k;
  return -1;
}

void selectNext(effectHost* host, int byEffect) {
  // Down first tries the next slider of the same effect; past its last slider, or for Page Down,
  // it moves to the next effect. The slider walk lands on the new effect's first slider, while
  // Page Down keeps that effect's own selection. The visibility check below runs even when there
  // is no next effect, so the last effect is scrolled into view.
  if (!byEffect && stepWithinEffect(host, 1)) return;
  if (host->selectedEffect < queueLength(host) - 1) {
    host->selectedEffect++;
    // Moving past lastVisible shifts the top by one before the redraw.
    if (host->selectedEffect > host->ui->lastVisible) host->ui->firstVisible++;
    if (!byEffect) selectSliderIn(host, firstExistingSlider(*queueAt(host, host->selectedEffect)));
    drawMainScreen(host, nullptr, screenRedraw::whole);
  }
  if (host->selectedEffect <= host->ui->lastVisible) return;
  // The new effect does not fit below the others: scroll a line of effects
  // at a time, and at last put it at the top.
  for (int tries = 0; tries < 2 && host->ui->firstVisible < host->selectedEffect; tries++) {
    host->ui->firstVisible++;
    drawMainScreen(host, nullptr, screenRedraw::whole);
    if (host->selectedEffect <= host->ui->lastVisible) return;
  }
  host->ui->firstVisible = host->selectedEffect;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

void selectPrevious(effectHost* host, int byEffect) {
  // Up steps back within the effect, then to the previous effect's last slider (Page Up keeps its
  // own selection); an effect above the top becomes the top.
  if (!byEffect && stepWithinEffect(host, -1)) return;
  if (host->selectedEffect <= 0) return;
  host->selectedEffect--;
  if (host->selectedEffect < host->ui->firstVisible) host->ui->firstVisible = host->selectedEffect;
  if (!byEffect) selectSliderIn(host, lastExistingSlider(*queueAt(host, host->selectedEffect)));
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

int nudgeSlider(effectHost* host, double delta) {
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx) return 0;
  const int k = fx->selectedSlider;
  // No change without an existing slider bound to a variable.
  if (!sliderExists(*fx, k) || !fx->sliders[k].variable) return 0;
  sliderDef& s = fx->sliders[k];
  double& value = *s.variable;
  if (s.isFileSlider) {
    // A file slider moves by one whole step in the sign of delta, with no clamping here.
    value += delta > 0 ? 1 : -1;
  } else {
    value += delta * s.stepRange;
    // The clamp applies only when max exceeds min by more than 1e-6; otherwise the value is left
    // unbounded. Example: stepRange 10 and delta 0.01 add 0.1.
    if (s.max - s.min > 0.000001) {
      if (value < s.min) value = s.min;
      if (value > s.max) value = s.max;
    }
  }
  // Applied and reported as a change even when the clamp left the value where it was.
  applySliderChange(fx, 1 << k);
  return 1;
}

sliderLine sliderLineRow(const effectHost* host, const effectInstance& fx, int k, int cols, uiAttr lineAttr,
                         uiAttr valueAttr) {
  const sliderDef& s = fx.sliders[k];
  std::string name = "    " + s.description + ": ";
  // Example: description Gain with knob 3 gives " <3>Gain: " in place of "    Gain: ".
  if (s.knob >= 1 && s.knob <= 9) name.replace(1, 3, {'<', static_cast<char>('0' + s.knob), '>'});
  const int w = cols - host->ui->sliderColumn;
  // Names longer than w - 7 are cut to w - 7 characters and given a new ": ". nameLength keeps
  // this length even when the row below is cut to w - 1.
  if (static_cast<int>(name.size()) > w - 7) name = name.substr(0, static_cast<size_t>(std::max(w - 7, 0))) + ": ";
  sliderLine line;
  line.nameLength = static_cast<int>(name.size());
  line.row.add(name.substr(0, static_cast<size_t>(std::max(w - 1, 0))), lineAttr);
  // room = w - nameLength - 1; the value text is cut to it, and left out when no room remains.
  const int room = cols - line.nameLength - host->ui->sliderColumn - 1;
  if (room > 0) line.row.add(formatSliderValue(&fx, k).substr(0, static_cast<size_t>(room)), valueAttr);
  line.row.clearAttr = lineAttr;
  return line;
}

namespace {

// The part of an effect's path after its last "/" or "\".
std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

int queueStripFirst(const effectHost* host, int lines) {
  // The strip has lines - 4 entry rows (2 to lines - 3). Example on 24 lines: selections 0 to 18
  // show from index 0, and selection 19 gives first 1; both put the selection on row 20, one above
  // the strip's last row.
  return host->selectedEffect < lines - 5 ? 0 : host->selectedEffect - lines + 6;
}

screenRow queueStripRow(const effectHost* host, int r, int lines) {
  const int width = host->ui->sliderColumn;
  screenRow row;
  // Drawn after the effect area on the same rows, so the cells right of the strip are not cleared.
  row.clearRest = false;
  if (width < 1) return row;
  std::string text;
  uiAttr attr = kAttrPlain;
  if (r == 1) {
    text = host->bypassAll ? "Bypassed queue:" : "Effect queue:";
    // The heading is padded to the width, then cut to width - 1, leaving the last cell for the
    // "|".
    text.resize(static_cast<size_t>(std::min(width, 500)), ' ');
    text.resize(std::min(text.size(), static_cast<size_t>(width - 1)));
    attr = (host->bypassAll ? host->ui->colorAttr[colorStatus] : host->ui->colorAttr[colorKeys]) | kAttrBold;
  } else {
    const int first = queueStripFirst(host, lines);
    const int index = first + r - 2;
    const size_t room = static_cast<size_t>(std::max(width - 2, 0));
    // When the strip is scrolled, row 2 shows carets instead of an effect, unless that row holds
    // the selection.
    if (first >= 1 && r == 2 && index != host->selectedEffect) {
      text = std::string(12, '^').substr(0, room);
    } else if (const effectInstance* fx = queueAt(host, index)) {
      text = fileNameOf(fx->name).substr(0, room);
      if (index == host->selectedEffect) attr = host->ui->colorAttr[colorPrompt];
    }
  }
  row.add(text, attr);
  // Blanks fill the text up to width - 1 cells, and the "|" takes the last one.
  row.add(std::string(static_cast<size_t>(std::max(width - 1 - static_cast<int>(text.size()), 0)), ' '), kAttrPlain);
  row.add("|", kAttrBold);
  return row;
}

screenRow statusLineRow(const effectHost* host, int cols) {
  const uiAttr attr = host->ui->colorAttr[colorStatus];
  screenRow row;
  // The queue's processor load sits at the right end, left of the overrun
  // and underrun counters when they are shown (those are drawn apart, as
  // they change, over the end of this row).
  const xrunCounts counts = readXrunCounts(host);
  std::string right = queueLoadText(host);
  int width = cols - 1;
  if (counts.any()) {
    const std::string counters = xrunCounterText(counts.overruns, counts.underruns);
    // Blanks as long as the counters, after one space when a load is shown, keep their place free,
    // and the row then takes all cols instead of cols - 1. Example: counts 2 and 0 reserve 7
    // blanks for ":2o:0u:".
    right = right.empty() ? std::string(counters.size(), ' ') : right + " " + std::string(counters.size(), ' ');
    width = cols;
  }
  row.add(rowWithRightText(statusLineText(host), right, std::max(width, 0)), attr);
  row.clearAttr = attr;
  return row;
}

xrunCounts readXrunCounts(const effectHost* host) {
  auto load = [](const unsigned int& counter) {
    // atomic_ref needs a non-const object, hence the const_cast. Each counter is read on its own
    // with relaxed order, so the two values are not one snapshot.
    return std::atomic_ref<unsigned int>(const_cast<unsigned int&>(counter)).load(std::memory_order_relaxed);
  };
  return {load(host->overrunCount), load(host->underrunCount)};
}

std::string xrunCounterText(unsigned overruns, unsigned underruns) {
  // 48 bytes hold two ten-digit counts and the five separators.
  char text[48];
  std::snprintf(text, sizeof text, ":%uo:%uu:", overruns, underruns);
  return text;
}

void setTitleLine(effectHost* host, const std::string& description, const std::string& bufferText) {
  char* t = host->ui->titleText;
  const size_t size = sizeof host->ui->titleText;
  int n = std::snprintf(t, size, "Quarvelle v%s%s%s", quarvelleVersion(), description.empty() ? "" : " : ",
                        description.c_str());
  if (n < 0) n = 0;
  // When the name part already fills titleText, the audio part is left out.
  if (static_cast<size_t>(n) >= size) return;
  // The low bit of bps prints "(f)" and is masked off the number: bps 33 gives "(f)32bps".
  std::snprintf(t + n, size - n, " : %dHz %dch %s%dbps%s%s", host->srate, host->nch, (host->bps & 1) ? "(f)" : "",
                host->bps & ~1, bufferText.empty() ? "" : " : ", bufferText.c_str());
}

std::string statusLineText(const effectHost* host) {
  const int n = queueLength(host);
  int bypassed = 0;
  for (const effectInstance* fx : host->queue) bypassed += fx->bypassed ? 1 : 0;
  char text[768];
  char active[16] = "";
  // With bypassed effects, the count of running ones leads: 3 effects with 1 bypassed give "2/3
  // effects active".
  if (bypassed > 0) std::snprintf(active, sizeof active, "%d/", n - bypassed);
  int len = std::snprintf(text, sizeof text, "%s%s%d effect%s active, preset bank %c",
                          host->bypassAll ? "BYPASS ALL (Shift+B to toggle) - " : "", active, n, n == 1 ? "" : "s",
                          'A' + host->currentBank);
  // Each append is made only while the text so far was not cut, so text + len stays inside the
  // buffer.
  if (host->lastPresetBank >= 0 && len > 0 && static_cast<size_t>(len) < sizeof text) {
    len += std::snprintf(text + len, sizeof text - len, ", last preset %c%d", 'A' + host->lastPresetBank,
                         host->lastPresetSlot);
    if (host->lastPresetDesc[0] && static_cast<size_t>(len) < sizeof text)
      std::snprintf(text + len, sizeof text - len, " '%s'", host->lastPresetDesc);
  }
  return text;
}

screenRow keyLegendRow(const std::array<uiAttr, 8>& colorAttr, int noQuit, int noWriteout) {
  struct entry {
    const char* key;
    const char* rest;
  };
  static const entry always[] = {{"A", "dd "},   {"D", "elete "}, {"M", "ove "}, {"B", "ypass "},
                                 {"L", "oad "},  {"S", "ave "},   {"E", "dit "}, {"0-9", "(trig) "}};
  const uiAttr attr = colorAttr[colorKeys];
  screenRow row;
  row.add("KEYS: ", attr);
  // Each key is bold in the legend colour and the rest of its word is plain.
  auto add = [&](const entry& e) { row.add(e.key, attr | kAttrBold).add(e.rest, attr); };
  for (const entry& e : always) add(e);
  if (!noWriteout) add({"W", "riteout "});
  if (!noQuit) add({"Q", "uit "});
  row.clearAttr = attr;
  return row;
}
