// The second stage: lexing and parsing one statement of rewritten text into
// the intermediate form of vm/ir.h.
#pragma once

#include <string_view>

#include "vm/ir.h"

struct vmContext;

// The deepest the parser's stacks may grow; a statement needing more fails.
constexpr int kParserStackLimit = 4999;

// Parses one statement (no `;` in it) into `out`, replacing its contents.
// Names met become variables of vm, even when the statement then fails.
// Returns false on failure with vm->errorColumn set to the column count at
// the failing token. vm->columnCount keeps counting across calls; vmCompile
// resets it before each statement. vm->operationCount is set on success.
bool parseStatement(vmContext* vm, std::string_view statement, irStatement& out);
