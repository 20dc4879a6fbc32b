// Choosing the back end that turns a compiled section's operation list into
// runnable code. The native one is the default where it exists; the
// environment variable QUARVELLE_VM=portable picks the portable one, for
// comparison and debugging.
#pragma once

struct vmContext;
struct compiledCode;

enum class vmBackend {
  portable,           // direct-threaded code, any CPU
  portableReference,  // the same without fused forms: one handler per operation
  native,             // x86-64 machine code
};

// The back end vmCompile uses: QUARVELLE_VM (portable, reference, native) or
// the best one for this CPU. Read once.
vmBackend vmDefaultBackend();
// Whether this build can produce native code.
bool vmNativeAvailable();
// For tests: native code compiled from now on reaches every variable
// through a register, as it must when the variables lie beyond a 32-bit
// displacement from the code's own cells (which depends on the allocator).
void vmNativeForceFarCells(bool on);
// For tests: native code compiled from now on calls the memory code on the
// slow path of `_mem` through a function that first changes every xmm
// register but the argument, as any called function may.
void vmNativeForceSlowPathClobber(bool on);
// For tests: native code compiled from now on uses only the two-operand SSE
// forms, as on a processor without AVX.
void vmNativeForceSse(bool on);
// vmCompile with a chosen back end. A back end that cannot take a section
// leaves it to the portable one.
compiledCode* vmCompileWith(vmContext* vm, const char* text, int lineOffset, vmBackend backend);
