// The table of operators and functions of the language, looked up by name
// while lexing and walked by index by code generation and the editor.
#pragma once

// The index of the row named `name` (ignoring case), fixed rows first, then
// the rows registered at run time; -1 when there is none. On success
// *paramCount receives the row's parameter count, 1 to 3.
int vmFindRow(const char* name, int* paramCount);
