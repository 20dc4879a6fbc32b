// The compile and run context of one effect: its variables, the state of
// the compiler front end, the last compile error and its private memory.
// Created zeroed by vmCreate and freed by vmDestroy (vm/vm.h).
#pragma once

#include "vm/lineMap.h"
#include "vm/memory.h"
#include "vm/nameCache.h"
#include "vm/varTable.h"

constexpr int kErrorMessageSize = 256;

struct vmContext {
  varTable vars;

  // Lexer and parser state of the statement being compiled. The column count
  // is the total length of the tokens delivered so far in the statement
  // (whitespace not counted); the error column is its value when the parser
  // gave up, or 0. vmCompile resets the column count before each statement.
  int columnCount = 0;
  int errorColumn = 0;
  // The lexer's answers for names met so far; open during one vmCompile.
  nameCache names;

  // The message of the last failed compile; empty after a good one.
  char error[kErrorMessageSize] = {};

  // Line breaks of the section being compiled; lives during one vmCompile.
  lineMap lines;

  // Operations of the statement being compiled (see vm/ir.h).
  int operationCount = 0;

  // Private memory, its owner and the shared memory (vm/memory.h).
  vmMemory memory;

  // Code generation state (arenas and the like) follows.
};
