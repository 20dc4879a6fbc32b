// The native back end: x86-64 machine code for the operation list of
// vm/codegen.h, encoded by vm/x64Assembler. It computes exactly what the portable
// back end computes; it only keeps values in registers where no cell can
// observe them, and turns the deferred forms into branches.
#pragma once

struct compiledCode;
struct vmProgram;

// nullptr when this CPU or build has no native back end, or the section is
// beyond it; the caller then uses the portable one.
compiledCode* buildNativeCode(const vmProgram& program);
