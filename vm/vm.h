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
void vmFreeCode(compiledCode* code);     // accepts nullptr

// Process-wide registration of the run-time built-in rows, counted.
void vmRegisterBuiltins();
void vmReleaseBuiltins();
