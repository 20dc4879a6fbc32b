// The "Editor Controls" help pages: the keys of the editor that are not
// obvious, in the effect editor's version and the data-file editor's.
#include "editor/helpView.h"

namespace {

// The effect editor's page. Entry 0 is the label in the title row, where helpTitleRow cuts it to
// the page's share of the width. Every later entry is one body row, and an entry that starts with
// "!" is drawn bold without the mark. The leading spaces line up the key column by hand, so a new
// key line should keep the same indentation.
constexpr const char* kEffectControls[] = {
    "Editor Controls",
    "!Quarvelle Editor Controls",
    "Arrows, Home, End, PgUp, PgDn, Backspace, Delete as usual; Ctrl+L redraws.",
    "In this help: Left and Right change the page; Up, Down, PgUp, PgDn scroll.",
    "!Files",
    "    ESC, Ctrl+Q      quit the editor (asks whether to save a changed file)",
    "    Ctrl+S           save the effect and recompile it; it keeps running",
    "    Ctrl+N           save as a new effect (asks for the new name)",
    "!Editing",
    "    Ctrl+Z, Ctrl+Y   undo the last change; redo what was undone",
    "    Insert, Tab      overwrite mode on/off; insert four spaces",
    "!Searching",
    "    Ctrl+F, Ctrl+G   find a string (case does not count); find it again",
    "!Selecting",
    "    Ctrl+E           start a selection, then move the cursor to extend it;",
    "                     Ctrl+E again, or ESC, ends the selection",
    "    Shift+arrows     select while moving (also Shift+Home and Shift+End)",
    "    Ctrl+C, Ctrl+X   copy or cut the selected text",
    "    Ctrl+V           paste (typing or pasting replaces the selection)",
    "    Ctrl+A           select all",
    "!Effect code",
    "    Ctrl+R           auto recompile on/off: every change is compiled at once",
    "    Ctrl+K           look up the name under the cursor (function or variable)",
};

// The data-file editor's page. It opens with the same lines as the effect version, but here Ctrl+S
// makes the effect read the data file again, undo and redo take a row each, and there is no
// "Effect code" section.
constexpr const char* kDataControls[] = {
    "Editor Controls",
    "!Quarvelle Editor Controls",
    "Arrows, Home, End, PgUp, PgDn, Backspace, Delete as usual; Ctrl+L redraws.",
    "In this help: Left and Right change the page; Up, Down, PgUp, PgDn scroll.",
    "!Files",
    "    ESC, Ctrl+Q      quit the editor (asks whether to save a changed file)",
    "    Ctrl+S           save the data file; the effect reads it again at once",
    "    Ctrl+N           save as a new data file (asks for the new name)",
    "!Editing",
    "    Ctrl+Z           undo the last change",
    "    Ctrl+Y           redo what was undone",
    "    Insert, Tab      overwrite mode on/off; insert four spaces",
    "!Searching",
    "    Ctrl+F, Ctrl+G   find a string (case does not count); find it again",
    "!Selecting",
    "    Ctrl+E           start a selection, then move the cursor to extend it;",
    "                     Ctrl+E again, or ESC, ends the selection",
    "    Shift+arrows     select while moving (also Shift+Home and Shift+End)",
    "    Ctrl+C, Ctrl+X   copy or cut the selected text",
    "    Ctrl+V           paste (typing or pasting replaces the selection)",
    "    Ctrl+A           select all",
};

}  // namespace

// The span takes its length from the array, so adding or removing a line needs no count anywhere
// else.
const helpPage helpEffectControlsPage{kEffectControls};
// The data-file editor's set shows this page first.
const helpPage helpDataControlsPage{kDataControls};
