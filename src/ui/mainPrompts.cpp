/*
 * Runs the main screen's text prompts: a typed slider value, moving an effect in the queue,
 * choosing a knob, and naming a writeout file with its overwrite question. Each start function
 * sets uiMode and draws its prompt. The matching key handler is then fed keys, and every way out
 * sets uiMode back to modeMain and redraws the whole main screen. The typed text lives in
 * host->ui->inputLine throughout, so the overwrite question and startRecording still see the name
 * typed at the writeout prompt.
 */
#include "ui/mainPrompts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/recording.h"
#include "effects/effectHost.h"
#include "effects/effectInstance.h"
#include "effects/fileHandle.h"
#include "effects/regularFile.h"
#include "effects/effectQueue.h"
#include "effects/uiMode.h"
#include "effects/updateSliders.h"
#include "ui/mainScreen.h"
#include "ui/mainScreenRows.h"
#include "ui/promptRow.h"
#include "ui/screenRow.h"
#include "ui/terminal.h"
#include "ui/terminalScreen.h"
#include "ui/typingRules.h"
#include "ui/uiKey.h"
#include "ui/uiState.h"

namespace {

// The selected slider of the selected effect, or nullptr.
sliderDef* selectedSlider(effectHost* host, effectInstance** owner) {
  // On failure *owner is left untouched, which is why callers set it to nullptr first.
  effectInstance* fx = queueAt(host, host->selectedEffect);
  if (!fx || !sliderExists(*fx, fx->selectedSlider)) return nullptr;
  *owner = fx;
  return &fx->sliders[fx->selectedSlider];
}

void storeTypedValue(effectHost* host) {
  effectInstance* fx = nullptr;
  sliderDef* s = selectedSlider(host, &fx);
  // An empty line or a vanished slider stores nothing, so Enter with nothing typed keeps the old
  // value.
  if (!host->ui->inputLine[0] || !s) return;
  double value = 0;
  // No clamping: a typed value may leave the slider's range on purpose.
  if (s->variable && std::sscanf(host->ui->inputLine, "%lf", &value) == 1) *s->variable = value;
  // applySliderChange gets a mask holding only the selected slider's bit; slider 2 gives 1 << 2 =
  // 4.
  applySliderChange(fx, 1 << fx->selectedSlider);
}

void leaveValueEntry(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

}  // namespace

void startValueEntry(effectHost* host) {
  effectInstance* fx = nullptr;
  const sliderDef* s = selectedSlider(host, &fx);
  if (!s) return;
  // The prompt names the slider's range through formatRangeBound and is kept in promptText, so it
  // stays valid after this call while drawMainScreen shows it.
  std::snprintf(host->ui->promptText, sizeof host->ui->promptText,
                "Enter a new value (range: %s..%s), ESC to abort, ENTER to save", formatRangeBound(s->min).c_str(),
                formatRangeBound(s->max).c_str());
  // inputLine is cleared so that echoValueEntry shows the slider's current value until the first
  // key is typed.
  host->ui->inputLine[0] = 0;
  host->uiMode = modeValueEntry;
  drawMainScreen(host, host->ui->promptText, screenRedraw::whole);
}

void handleValueEntryKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    storeTypedValue(host);
    leaveValueEntry(host);
    return;
  }
  if (key == ctrlKey('L') || key == keyEsc) {
    leaveValueEntry(host);
    return;
  }
  // Only digits, '.' and '-' are taken, and sscanf later decides what parses: "1.2.3" reads as
  // 1.2, and "-" alone stores nothing. Any other key just redraws the echo.
  if (isBackspaceKey(key))
    eraseLastTyped(host);
  else if ((key >= '0' && key <= '9') || key == '.' || key == '-')
    appendTyped(host, static_cast<char>(key));
  echoValueEntry(host);
}

void echoValueEntry(effectHost* host) {
  terminalScreen* s = host->ui->screen;
  // Nothing to echo into while the slider is off screen.
  if (!s || terminalTooSmall(*s) || host->ui->valueRow <= 0) return;
  effectInstance* fx = nullptr;
  std::string text = host->ui->inputLine;
  // With nothing typed yet, the slider's current value is echoed instead.
  if (text.empty() && selectedSlider(host, &fx)) text = formatSliderValue(fx, fx->selectedSlider);
  // The text is cut to what fits right of valueCol; 80 columns and valueCol 70 leave 9 characters.
  const int room = s->cols() - host->ui->valueCol - 1;
  text.resize(std::min(text.size(), static_cast<size_t>(std::max(room, 0))));
  s->put(host->ui->valueRow, host->ui->valueCol, text, host->ui->colorAttr[colorPrompt]);
  // After the text, the rest of the row is cleared in colorHighlight.
  s->clearToEol(host->ui->valueRow, host->ui->valueCol + static_cast<int>(text.size()), host->ui->colorAttr[colorHighlight]);
  s->parkCursor();
}

namespace {

// The selection follows the effect only when queueMoveDown reports a step, so at the end of the
// queue selectedEffect stays put.
bool moveDown(effectHost* host) {
  if (!queueMoveDown(host, host->selectedEffect)) return false;
  host->selectedEffect++;
  return true;
}

bool moveUp(effectHost* host) {
  if (!queueMoveUp(host, host->selectedEffect)) return false;
  host->selectedEffect--;
  // When the effect climbs above the first visible one, the view scrolls up to it.
  if (host->selectedEffect < host->ui->firstVisible) host->ui->firstVisible = host->selectedEffect;
  return true;
}

void finishMove(effectHost* host) {
  host->statusText[0] = 0;
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

}  // namespace

void startMove(effectHost* host) {
  host->statusText[0] = 0;
  const int n = queueLength(host);
  // With one effect or none, a status message says why and uiMode stays modeMain.
  if (n < 2) {
    std::snprintf(host->statusText, sizeof host->statusText, "%s",
                  n == 1 ? "Can't move with only one effect" : "No effects to move!");
    drawMainScreen(host, nullptr, screenRedraw::whole);
    return;
  }
  host->uiMode = modeMove;
  drawMainScreen(host, kMovePrompt, screenRedraw::whole);
}

void handleMoveKey(effectHost* host, int key) {
  // Enter, Ctrl+L, Esc and M in either case all end moving; the effect stays where it was moved.
  if (isEnterKey(key) || key == ctrlKey('L') || key == keyEsc || key == 'M' || key == 'm') {
    finishMove(host);
    return;
  }
  switch (key) {
    case keyDown:
    case keyPageDown:
      // Once the moved effect passes lastVisible, the view scrolls down by one.
      if (moveDown(host) && host->selectedEffect > host->ui->lastVisible) host->ui->firstVisible++;
      break;
    case keyUp:
    case keyPageUp:
      moveUp(host);
      break;
    case keyHome:
      // Home repeats single steps until moveUp fails, which leaves the effect at the top.
      while (moveUp(host)) {
      }
      break;
    case keyEnd: {
      // Measured against the screen as it was before the first step.
      const int lastVisible = host->ui->lastVisible;
      // With lastVisible 5, the effect at 3 of 9 steps to 4 through 8, and the steps to 6, 7 and 8
      // each scroll by one, three in all.
      while (moveDown(host))
        if (host->selectedEffect > lastVisible) host->ui->firstVisible++;
      break;
    }
    default:
      // Other keys neither move anything nor redraw.
      return;
  }
  drawMainScreen(host, kMovePrompt, screenRedraw::whole);
}

const char kKnobPrompt[] = "Select a knob (1-9, or 0 to remove) to attach to this slider: ";

namespace {

void leaveKnobSelect(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

}  // namespace

void drawKnobPrompt(effectHost* host) {
  terminalScreen* s = host->ui->screen;
  if (!s || terminalTooSmall(*s)) return;
  // Clears the row above, then draws the prompt on the second-last row and parks the cursor.
  s->clearToEol(s->lines() - 3, 0, kAttrPlain);
  screenRow row;
  row.add(kKnobPrompt, host->ui->colorAttr[colorPrompt] | kAttrBold);
  row.clearAttr = host->ui->colorAttr[colorPrompt];
  drawScreenRow(*s, s->lines() - 2, 0, row);
  s->parkCursor();
}

void startKnobSelect(effectHost* host) {
  host->statusText[0] = 0;
  host->ui->inputLine[0] = 0;
  host->uiMode = modeKnobSelect;
  drawKnobPrompt(host);
}

void handleKnobSelectKey(effectHost* host, int key) {
  if (key >= '0' && key <= '9') {
    effectInstance* fx = queueAt(host, host->selectedEffect);
    // The digit becomes the knob number; 0 stores knob 0, which the prompt offers as removal.
    if (fx && sliderExists(*fx, fx->selectedSlider)) fx->sliders[fx->selectedSlider].knob = key - '0';
    leaveKnobSelect(host);
  } else if (isEnterKey(key) || key == ctrlKey('L') || key == keyEsc) {
    std::snprintf(host->statusText, sizeof host->statusText, "%s", "Knob set canceled");
    leaveKnobSelect(host);
  }
}

namespace {

// The prompt's length also sets the column where echo draws the typed name.
const std::string kPrompt = "Enter filename to save to (begin with + for append): ";

void backToMain(effectHost* host) {
  host->uiMode = modeMain;
  drawMainScreen(host, nullptr, screenRedraw::whole);
}

void drawPromptText(effectHost* host, const std::string& text) {
  terminalScreen& s = *host->ui->screen;
  s.clearToEol(s.lines() - 3, 0, kAttrPlain);
  const uiAttr attr = host->ui->colorAttr[colorPrompt];
  screenRow row;
  row.add(text, attr | kAttrBold);
  row.clearAttr = attr;
  drawScreenRow(s, s.lines() - 2, 0, row);
  s.parkCursor();
}

void drawPrompt(effectHost* host) { drawPromptText(host, kPrompt); }

// The typed name stays in inputLine while the question is open.
void drawOverwriteQuestion(effectHost* host) {
  // The name goes through recordingFileName, so the question names the file as it would be
  // written.
  drawPromptText(host, "Overwrite '" + recordingFileName(host->ui->inputLine) + "'? (y/N)");
}

void echo(effectHost* host) { drawPromptEcho(host, static_cast<int>(kPrompt.size()), host->ui->inputLine); }

}  // namespace

void writeoutCommand(effectHost* host) {
  // While writeout is locked, W does nothing at all.
  if (host->noWriteout) return;
  // While a file is being written, W stops it instead of asking for a name.
  if (host->writeoutFile) {
    stopRecording(host);
    drawMainScreen(host, nullptr, screenRedraw::whole);
    return;
  }
  host->statusText[0] = 0;
  // The prompt is drawn and the line cleared before uiMode changes, so the next key already goes
  // to handleWriteoutNameKey.
  drawPrompt(host);
  host->ui->inputLine[0] = 0;
  host->uiMode = modeWriteoutName;
}

void drawWriteoutNameScreen(effectHost* host) {
  drawMainScreen(host, nullptr, screenRedraw::whole);
  drawPrompt(host);
  echo(host);
}

void handleWriteoutNameKey(effectHost* host, int key) {
  if (isEnterKey(key)) {
    // Only a name that would replace a file and has no control character gets the y/N question.
    // Any other name goes straight to startRecording and back to the main screen.
    if (recordingWouldReplace(host, host->ui->inputLine) && !hasControlCharacter(host->ui->inputLine)) {
      drawOverwriteQuestion(host);
      host->uiMode = modeOverwriteTake;
      return;
    }
    startRecording(host, host->ui->inputLine);
    backToMain(host);
    return;
  }
  if (key == ctrlKey('L') || key == keyEsc) {
    std::snprintf(host->statusText, sizeof host->statusText, "Writing canceled with ESC");
    backToMain(host);
    return;
  }
  // Every other key goes to typeIntoLine, and the echo is redrawn after it.
  typeIntoLine(host, key);
  echo(host);
}

void handleOverwriteTakeKey(effectHost* host, int key) {
  // Ctrl+L redraws the question screen and forces a full repaint, with uiMode left at
  // modeOverwriteTake.
  if (key == ctrlKey('L')) {
    drawOverwriteTakeScreen(host);
    host->ui->screen->repaint();
    return;
  }
  const int answer = yesNoAnswer(key);
  // Keys that are neither an answer, Esc nor Enter are ignored. Esc, Enter and any answer other
  // than 1 keep the old file.
  if (answer < 0 && key != keyEsc && !isEnterKey(key)) return;
  if (answer == 1)
    startRecording(host, host->ui->inputLine);
  else
    std::snprintf(host->statusText, sizeof host->statusText, "Writing canceled, %s kept",
                  recordingFileName(host->ui->inputLine).c_str());
  backToMain(host);
}

// Redraws the main screen and then puts the question back on the prompt row.
void drawOverwriteTakeScreen(effectHost* host) {
  drawMainScreen(host, nullptr, screenRedraw::whole);
  drawOverwriteQuestion(host);
}
