// Knob selection: attaching one of the footboard's knobs to the selected
// slider, or detaching it with 0.
#pragma once

struct effectHost;

extern const char kKnobPrompt[];

// K on a slider: asks for the knob on the prompt row.
void startKnobSelect(effectHost* host);
void handleKnobSelectKey(effectHost* host, int key);
// The question again (after the screen behind it was redrawn).
void drawKnobPrompt(effectHost* host);
