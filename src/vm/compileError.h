// The message of a failed compile: "Around line %d '%s'" with the line and
// the first 20 characters of that line of the section's source.
#pragma once

#include <cstddef>
#include <string_view>

struct vmContext;

// Stores the message for an error at `rewrittenPosition` of the rewritten
// text in vm->error, using vm->lines to find the source line. `lineOffset`
// is the line of the section's first line within its file, minus one.
void setCompileError(vmContext* vm, std::string_view source, size_t rewrittenPosition, int lineOffset);
