// Value entry: typing a number for the selected slider. The prompt shows
// the slider's range; what is typed is echoed where the value stands.
#pragma once

struct effectHost;

// Enter on a slider that selects no file.
void startValueEntry(effectHost* host);
void handleValueEntryKey(effectHost* host, int key);
// The typed text (or, while nothing is typed, the current value) in place
// of the selected slider's value.
void echoValueEntry(effectHost* host);
