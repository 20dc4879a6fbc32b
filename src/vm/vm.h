// The effect language's compile/run interface: what the rest of the program
// sees of the compiler and VM. One vmContext per effect; one compiledCode per
// compiled section.
#pragma once

#include "vm/memory.h"

struct effectInstance;
struct vmContext;
struct compiledCode;

// Contexts and variables.
vmContext* vmCreate();
void vmDestroy(vmContext* vm);  // accepts nullptr; does not free memory pages
// Cell of a variable (created when missing) or of a register reg00..reg99.
double* vmGetVariable(vmContext* vm, const char* name);

// The owner and the shared memory that built-ins reach from a context.
void vmSetOwner(vmContext* vm, effectInstance* owner, memoryRecord* sharedMemory);
vmMemory* vmMemoryOf(vmContext* vm);

// Compiling and running sections. vmCompile returns nullptr with an empty
// error for text without statements, nullptr with a message on an error.
compiledCode* vmCompile(vmContext* vm, const char* text, int lineOffset);
const char* vmGetError(vmContext* vm);  // nullptr when empty
void vmExecute(compiledCode* code);      // nothing for nullptr
// Runs the code once per frame: spl0 (and spl1) read from each frame of
// `count` interleaved frames of nch (1 or 2) doubles, written back after; a
// mono frame gives spl1 the same sample and keeps spl0. Exactly what setting
// the cells, vmExecute and reading them back would do, in one call. false,
// with nothing run, when the code has no frame loop.
bool vmRunFrames(compiledCode* code, double* frames, int count, int nch);
void vmFreeCode(compiledCode* code);     // accepts nullptr

// Process-wide registration of the run-time built-in rows, counted.
void vmRegisterBuiltins();
void vmReleaseBuiltins();
