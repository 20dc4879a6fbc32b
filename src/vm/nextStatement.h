// Cutting a section's rewritten text into statements.
#pragma once

#include <cstddef>
#include <string_view>

// Finds the statement starting at or after `pos`: skips `;` and whitespace,
// then runs to the next `;` or the end. Returns false when no statement is
// left. On success *start is its offset, *length its length, and `pos`
// moves past it.
bool nextStatement(std::string_view text, size_t& pos, size_t* start, size_t* length);
