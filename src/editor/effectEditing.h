// Editing the selected effect from the main screen (E or Ctrl+E), and the
// keyboard mode while its editor is open: a save recompiles the running
// effect in place, keeping its slider values, memory and open files.
#pragma once

struct effectHost;
struct effectEditor;
struct effectInstance;

// Opens the editor on the selected effect's file; nothing without one.
void startEffectEditing(effectHost* host);
// modeEffectEditor: every key goes to the editor.
void handleEffectEditorKey(effectHost* host, int key);

// Rebuilds the effect from the editor's lines. Any message of the loader
// (a code error) is left in host->statusText, which is "" otherwise.
void reloadEditedEffect(effectHost* host, effectEditor* ed, effectInstance* fx);

// Draws a freshly opened editor: the whole screen, the message, the status.
void editorOpenScreen(effectEditor* ed, const char* message);
// The effect an editor works on, while it is still in the queue.
effectInstance* editedEffect(effectHost* host, const effectEditor* ed);
// Destroys the open editor and shows the bank on the footboard again.
void closeEditor(effectHost* host);
