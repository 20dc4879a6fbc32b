// The portable back end: direct-threaded code over the operation list. Each
// operation becomes a handler address followed by the addresses of the cells
// it uses, all resolved when compiling, so running code does no lookups and
// allocates nothing but memory pages. Runs on any CPU that GCC or Clang
// targets.
#pragma once

struct compiledCode;
struct vmProgram;

// nullptr when an allocation fails. Without `optimize` every operation gets
// its own handler and every value goes through its cell: the plain reading
// of the operation list that the faster forms are tested against.
compiledCode* buildPortableCode(const vmProgram& program, bool optimize = true);
