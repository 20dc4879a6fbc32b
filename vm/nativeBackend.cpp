// x86-64 code for the operation list. See vm/nativeBackend.h.
#include "vm/nativeBackend.h"

#include "vm/vmBackend.h"

bool vmNativeAvailable() { return false; }

compiledCode* buildNativeCode(const vmProgram&) { return nullptr; }
