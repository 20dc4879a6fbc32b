// The prompts over the main screen: value entry, move mode, knob selection
// and the recording file name.
#pragma once

struct effectHost;

// Value entry: typing a number for the selected slider. The prompt shows
// the slider's range; what is typed is echoed where the value stands.

// Enter on a slider that selects no file.
void startValueEntry(effectHost* host);
void handleValueEntryKey(effectHost* host, int key);
// The typed text (or, while nothing is typed, the current value) in place
// of the selected slider's value.
void echoValueEntry(effectHost* host);

// Move mode: the selected effect travels up and down the queue with the
// arrow keys, Home and End, shown highlighted under the move prompt.

// M on the main screen: needs two effects or more, else says why.
void startMove(effectHost* host);
void handleMoveKey(effectHost* host, int key);

// Knob selection: attaching one of the footboard's knobs to the selected
// slider, or detaching it with 0.

extern const char kKnobPrompt[];

// K on a slider: asks for the knob on the prompt row.
void startKnobSelect(effectHost* host);
void handleKnobSelectKey(effectHost* host, int key);
// The question again (after the screen behind it was redrawn).
void drawKnobPrompt(effectHost* host);

// W on the main screen and the recording file name prompt
// (modeWriteoutName).

// W: stops the recording that runs, or asks for a file name to start one.
// Nothing while writeout is locked.
void writeoutCommand(effectHost* host);
void handleWriteoutNameKey(effectHost* host, int key);
// The main screen with the prompt and the name typed so far.
void drawWriteoutNameScreen(effectHost* host);
// Enter on the name of an existing file asks "Overwrite 'NAME.wav'? (y/N)"
// (modeOverwriteTake): y records over it, any other answer keeps it.
void handleOverwriteTakeKey(effectHost* host, int key);
void drawOverwriteTakeScreen(effectHost* host);
