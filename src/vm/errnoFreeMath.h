// The C library's math routines without their errno wrappers.
//
// glibc's exp, log, pow and atan2 are wrappers: they call the routine that
// computes the value and then set errno for a range or domain error. Effect
// code never reads errno, and the wrapper costs a call a third of exp's
// time. glibc still exports the computing routines under the names old
// binaries linked (__exp_finite and its kind), so generated code can call
// them directly: the very routine the wrapper calls, the same bits.
#pragma once

// The errno-free routine standing in for `routine` (::exp, ::log, ::pow or
// ::atan2), or `routine` itself where the C library has no such entry.
const void* errnoFreeMath(const void* routine);
