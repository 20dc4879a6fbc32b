// The portable back end: direct-threaded code over the operation list. Each
// operation becomes a handler address followed by the addresses of the cells
// it uses, all resolved when compiling, so running code does no lookups and
// allocates nothing but memory pages. Runs on any CPU that GCC or Clang
// targets.
#pragma once

struct compiledCode;
struct vmProgram;

// nullptr when an allocation fails.
compiledCode* buildPortableCode(const vmProgram& program);
