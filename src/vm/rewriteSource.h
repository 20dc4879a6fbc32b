// The first stage of compiling a section: a purely textual pass that strips
// comments, substitutes $pi, $e and $phi, turns `;` inside parentheses into
// the sequence operator `%`, and rewrites every operator but + - * / | & into
// an explicit call, e.g.  x == 5 ? y = 3 : z += 1  becomes
//   _if(_equal(x , 5 ),_set( y , 3 ),_addop( z , 1))
#pragma once

#include <string>
#include <string_view>

struct lineMap;

// Rewrites `source` (cut at its first NUL). Every line break met is appended
// to `lines` as (source offset of the next line, rewritten offset). Never
// fails: malformed operators produce text that the parser rejects. Uses no
// recursion, so nesting depth is bounded only by memory.
std::string rewriteSource(std::string_view source, lineMap& lines);

// As rewriteSource, with right-operand scans switching to jump tables after
// `longScan` characters instead of the usual threshold. The result must not
// depend on it; tests and the fuzz target compare thresholds.
std::string rewriteSourceScanning(std::string_view source, lineMap& lines, size_t longScan);
