// The main screen's prompts: value entry with its echo, knob selection and
// move mode; and the terminal changing size under every one of them.
#include <string>

#include "tests/uiTestHost.h"
#include "ui/mainPrompts.h"

namespace {

using uiTest::uiHost;

// The range bounds print without trailing zeros, so the gain slider's -24 and 24 show as
// "-24..24"; this exact text is checked again after a resize.
const char kGainPrompt[] = "Enter a new value (range: -24..24), ESC to abort, ENTER to save";

class Prompts : public uiHost {};

// The value column starts at 35 here: the four-column indent at 20, then "Gain (dB):" over columns
// 24 to 33, then a space at 34.
TEST_F(Prompts, ValueEntryTypesEchoesAndStores) {
  add("utility/gain");
  add("mode");
  draw();
  // Enter on the selected slider opens value entry, and its prompt takes row 22, where the key
  // legend was.
  keys({'\r'});
  ASSERT_EQ(host.uiMode, modeValueEntry);
  EXPECT_EQ(screen.textAt(22), kGainPrompt);
  EXPECT_EQ(screen.attrAt(22, 0), attrPair(2));
  EXPECT_EQ(screen.attrAt(22, 79), attrPair(2));
  // The value being replaced is shown in the prompt's colour.
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): 0.0");
  // Only the old value, "0.0" in columns 35 to 37, takes the prompt's colour; the space before it
  // and the rest of the row keep the selection colour.
  EXPECT_EQ(screen.attrAt(2, 34), attrPair(5));
  EXPECT_EQ(screen.attrAt(2, 35), attrPair(2));
  EXPECT_EQ(screen.attrAt(2, 38), attrPair(5));

  // Only digits, "." and "-" are typed; the echo replaces the value.
  type("-1x2.5a");
  EXPECT_STREQ(host.ui->inputLine, "-12.5");
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): -12.5");
  // "-12.5" covers columns 35 to 39, so the selection colour starts again at 40.
  EXPECT_EQ(screen.attrAt(2, 39), attrPair(2));
  EXPECT_EQ(screen.attrAt(2, 40), attrPair(5));
  EXPECT_EQ(screen.attrAt(2, 79), attrPair(5));
  // Both keyBackspace and 127 delete one character each, so "-12.5" becomes "-12".
  keys({keyBackspace, 127});
  EXPECT_STREQ(host.ui->inputLine, "-12");
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): -12");
  // Three backspaces empty the line; the fourth finds nothing to delete.
  keys({keyBackspace, keyBackspace, keyBackspace, keyBackspace});
  // Nothing typed: the current value again.
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): 0.0");
  // Enter stores the number, leaves the prompt and redraws the value with one decimal.
  type("7\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_DOUBLE_EQ(value(0, 0), 7);
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): 7.0");
  EXPECT_EQ(screen.textAt(22).substr(0, 5), "KEYS:");

  // No clamping to the range.
  host.selectedEffect = 1;
  // Slider 2 of the "mode" effect has the range 0..1, so its prompt differs from the gain prompt.
  fx(1)->selectedSlider = 2;
  type("\r");
  EXPECT_EQ(screen.textAt(22), "Enter a new value (range: 0..1), ESC to abort, ENTER to save");
  type("7\r");
  EXPECT_DOUBLE_EQ(value(1, 2), 7);

  // ESC, Ctrl+L and an empty line leave the value alone.
  type("\r3");
  // ESC is pressed after "3" has been typed, so a partly typed value is dropped as well.
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_DOUBLE_EQ(value(1, 2), 7);
  type("\r4");
  keys({ctrlKey('L')});
  EXPECT_EQ(host.uiMode, modeMain);
  // The first Enter opens the prompt and the second submits an empty line.
  type("\r\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_DOUBLE_EQ(value(1, 2), 7);
  // A line that reads as no number changes nothing either.
  type("\r-\r");
  EXPECT_DOUBLE_EQ(value(1, 2), 7);
}

// "plain" has no sliders and the first slider of "loops" is a file slider; Enter on the first only
// clears the status text.
TEST_F(Prompts, EnterOnAFileSliderOpensItsBrowserNotValueEntry) {
  add("plain");
  add("loops");
  // A leftover message shows that opening the prompt clears the status text.
  std::snprintf(host.statusText, sizeof host.statusText, "%s", "old news");
  draw();
  type("\r");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_STREQ(host.statusText, "");
  host.selectedEffect = 1;
  type("\r");
  EXPECT_EQ(host.uiMode, modeDataBrowser);
}

TEST_F(Prompts, KnobSelectionAttachesDetachesAndCancels) {
  add("utility/gain");
  add("plain");
  std::snprintf(host.statusText, sizeof host.statusText, "%s", "old news");
  draw();
  // Lower-case k opens the prompt here and upper-case K does later, so both letters work.
  type("k");
  ASSERT_EQ(host.uiMode, modeKnobSelect);
  EXPECT_EQ(screen.textAt(22), "Select a knob (1-9, or 0 to remove) to attach to this slider:");
  // The prompt text is bold, and the rest of the row has the same colour without bold.
  EXPECT_EQ(screen.attrAt(22, 0), attrPair(2) | kAttrBold);
  EXPECT_EQ(screen.attrAt(22, 79), attrPair(2));
  EXPECT_EQ(screen.textAt(21), "");
  EXPECT_STREQ(host.statusText, "");
  // Keys other than 0 to 9 and ESC keep the prompt open.
  type("x");
  EXPECT_EQ(host.uiMode, modeKnobSelect);
  type("3");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(fx(0)->sliders[0].knob, 3);
  EXPECT_EQ(screen.textAt(2, 20), " <3>Gain (dB): 0.0");
  // K then 0 removes the knob, and the " <3>" mark gives way to the plain indent again.
  type("K0");
  EXPECT_EQ(fx(0)->sliders[0].knob, 0);
  EXPECT_EQ(screen.textAt(2, 20), "    Gain (dB): 0.0");
  type("K");
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21).substr(0, 17), "Knob set canceled");
  // Enter cancels just as ESC does and leaves the same message in statusText.
  type("K\r");
  EXPECT_STREQ(host.statusText, "Knob set canceled");
  // An effect without sliders has nothing to attach a knob to.
  host.selectedEffect = 1;
  type("K");
  EXPECT_EQ(host.uiMode, modeMain);
}

TEST_F(Prompts, MoveModeCarriesTheSelectedEffect) {
  // Move mode needs at least two effects, and each refusal has its own message on row 21.
  type("m");
  EXPECT_EQ(screen.textAt(21), "No effects to move!");
  add("utility/gain");
  type("M");
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(screen.textAt(21).substr(0, 31), "Can't move with only one effect");
  add("delay/echo");
  add("modulation/tremolo");
  type("M");
  ASSERT_EQ(host.uiMode, modeMove);
  EXPECT_EQ(screen.textAt(22), "Use up/down to move, ESC or ENTER when finished");
  // Row 21 shows the strip again, because the prompt cleared the message line.
  EXPECT_EQ(screen.textAt(21).substr(0, 20), "                   |");
  // The moving effect is highlighted whole, its selected slider included.
  EXPECT_EQ(screen.attrAt(1, 20), attrPair(2) | kAttrBold);
  EXPECT_EQ(screen.attrAt(2, 20), attrPair(2));
  EXPECT_EQ(screen.attrAt(2, 79), attrPair(2));

  // Joins the queue's names in order so that each move can be checked with one string.
  auto order = [&] { return fx(0)->name + " " + fx(1)->name + " " + fx(2)->name; };
  // keyDown swaps the moving effect with the next one and the selection follows it; the echo block
  // now fills rows 1 to 4, so the gain title moves to row 5.
  keys({keyDown});
  EXPECT_EQ(order(), "delay/echo utility/gain modulation/tremolo");
  EXPECT_EQ(host.selectedEffect, 1);
  EXPECT_EQ(screen.textAt(5, 20), "2. Simple gain");
  EXPECT_EQ(screen.attrAt(5, 20), attrPair(2) | kAttrBold);
  EXPECT_EQ(screen.attrAt(1, 20), attrPair(3) | kAttrBold);
  keys({keyEnd});
  EXPECT_EQ(order(), "delay/echo modulation/tremolo utility/gain");
  EXPECT_EQ(host.selectedEffect, 2);
  keys({keyHome});
  EXPECT_EQ(order(), "utility/gain delay/echo modulation/tremolo");
  EXPECT_EQ(host.selectedEffect, 0);
  // In move mode 'x' and 'q' are ignored, so no quit is requested.
  keys({keyUp, 'x', 'q'});
  EXPECT_EQ(host.uiMode, modeMove);
  EXPECT_EQ(host.quitRequests, 0);
  // Lower-case m ends move mode as ESC and ENTER do, and the gain block then takes the second
  // block colour, pair 4.
  keys({keyPageDown, 'm'});
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(order(), "delay/echo utility/gain modulation/tremolo");
  EXPECT_EQ(screen.textAt(22).substr(0, 5), "KEYS:");
  EXPECT_EQ(screen.attrAt(5, 20), attrPair(4) | kAttrBold);
  type("M");
  escape();
  EXPECT_EQ(host.uiMode, modeMain);
}

TEST_F(Prompts, MoveToTheEndScrollsWithTheEffect) {
  for (int i = 0; i < 12; i++) add("delay/echo");
  draw();
  // Each echo block is four rows tall, so five of them fill the area from row 1 to row 20.
  ASSERT_EQ(host.ui->lastVisible, 4);
  type("M");
  keys({keyEnd});
  EXPECT_EQ(host.selectedEffect, 11);
  // One line of effects for each step past the fifth.
  EXPECT_EQ(host.ui->firstVisible, 7);
  EXPECT_EQ(screen.textAt(1, 20).substr(0, 3), "8. ");
}

// The new size only takes effect when the UI reads keyResize, so the fixture sends that key after
// each resize.
class Resize : public uiHost {
 protected:
  void resizeTo(int lines, int cols) {
    screen.resize(lines, cols);
    keys({keyResize});
  }
};

// The strip width tracks the terminal: 120 columns give sliderColumn 30, 80 give 20 and 40 give
// 10.
TEST_F(Resize, TheScreenIsDrawnAgainAtTheNewSize) {
  add("utility/gain");
  add("delay/echo");
  add("modulation/tremolo");
  draw();
  resizeTo(40, 120);
  EXPECT_EQ(host.ui->sliderColumn, 30);
  EXPECT_EQ(screen.textAt(0), "3 effects active, preset bank A");
  EXPECT_EQ(screen.textAt(1), "Effect queue:                |1. Simple gain");
  // At 40 lines the strip ends on row 37, above the legend on row 38 and the device line on row
  // 39.
  EXPECT_EQ(screen.textAt(37), "                             |");
  EXPECT_EQ(screen.textAt(38).substr(0, 5), "KEYS:");
  EXPECT_EQ(screen.attrAt(38, 119), attrPair(1));
  EXPECT_EQ(screen.textAt(39), "Quarvelle v0.991 : portaudio file : 48000Hz 2ch (f)32bps : 2048x1 (5ms)");
  // A hidden strip stays hidden.
  type("\t");
  resizeTo(24, 80);
  EXPECT_EQ(host.ui->sliderColumn, 2);
  EXPECT_EQ(screen.textAt(1), "  1. Simple gain [utility/gain]");
  type("\t");
  EXPECT_EQ(host.ui->sliderColumn, 20);
}

// At 6x30 the 18-character notice sits on row 3 (6/2) after (30-18)/2 = 6 spaces; at 24x39 it is
// on row 12 after 10 spaces.
TEST_F(Resize, BelowTheSmallestSizeOnlyTheNoticeAndKeysAreIgnored) {
  add("utility/gain");
  add("delay/echo");
  draw();
  resizeTo(6, 30);
  EXPECT_EQ(screen.dump(), "\n\n\n      Terminal too small\n\n\n");
  // sliderColumn keeps its old value while the terminal is too small.
  EXPECT_EQ(host.ui->sliderColumn, 20);
  // Quit, delete, Enter, Down and Ctrl+O all change nothing while only the notice is shown.
  type("qD\r");
  keys({keyDown, ctrlKey('O')});
  EXPECT_EQ(host.quitRequests, 0);
  EXPECT_EQ(queueLength(&host), 2);
  EXPECT_EQ(host.uiMode, modeMain);
  EXPECT_EQ(host.selectedEffect, 0);
  EXPECT_EQ(screen.dump(), "\n\n\n      Terminal too small\n\n\n");
  resizeTo(24, 39);
  EXPECT_EQ(screen.textAt(12), "          Terminal too small");
  resizeTo(8, 40);
  EXPECT_EQ(host.ui->sliderColumn, 10);
  EXPECT_EQ(screen.textAt(0), "2 effects active, preset bank A");
  // With sliderColumn 10 the strip header is cut to nine columns, "Effect qu", before the bar.
  EXPECT_EQ(screen.textAt(1), "Effect qu|1. Simple gain");
  resizeTo(24, 80);
  EXPECT_EQ(host.ui->sliderColumn, 20);
  EXPECT_EQ(screen.textAt(3), "echo               |2. Echo");
}

TEST_F(Resize, TheSelectionStaysInView) {
  for (int i = 0; i < 10; i++) add("delay/echo");
  draw();
  keys({keyEnd});
  ASSERT_EQ(host.selectedEffect, 9);
  resizeTo(12, 80);
  EXPECT_LE(host.ui->firstVisible, 9);
  EXPECT_GE(host.ui->lastVisible, 9);
  // A screenRow of 0 marks a slider that was not drawn, so a positive row shows the selected
  // slider is on screen.
  const int row = fx(9)->sliders[2].screenRow;
  ASSERT_GT(row, 0);
  EXPECT_EQ(screen.attrAt(row, 20), attrPair(5));
}

TEST_F(Resize, PromptsSurviveAResize) {
  add("utility/gain");
  add("delay/echo");
  draw();
  type("\r12");
  resizeTo(30, 100);
  EXPECT_EQ(host.uiMode, modeValueEntry);
  // At 30x100 the prompt sits on row 28 and sliderColumn becomes 25, where the typed "12" is still
  // echoed.
  EXPECT_EQ(screen.textAt(28), kGainPrompt);
  EXPECT_EQ(screen.textAt(2, 25), "    Gain (dB): 12");
  type("\r");
  EXPECT_DOUBLE_EQ(value(0, 0), 12);

  type("K");
  resizeTo(24, 80);
  // At 80 columns the knob prompt shows only its first 61 characters.
  EXPECT_EQ(screen.textAt(22), std::string(kKnobPrompt).substr(0, 61));
  type("2");
  EXPECT_EQ(fx(0)->sliders[0].knob, 2);

  type("M");
  resizeTo(30, 90);
  EXPECT_EQ(screen.textAt(28), "Use up/down to move, ESC or ENTER when finished");

  // 'm' ends move mode and Ctrl+O opens the scope mode; a resize while the scope is open leaves
  // all 24 rows empty.
  type("m");
  keys({ctrlKey('O')});
  resizeTo(24, 80);
  EXPECT_EQ(host.uiMode, modeScope);
  EXPECT_EQ(screen.dump(), std::string(24, '\n'));
}

}  // namespace
