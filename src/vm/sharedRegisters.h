// reg00..reg99: 100 cells common to every effect of the process. They start
// at 0 and are never reset; effects use them to talk to each other.
#pragma once

#include <string_view>

constexpr int kSharedRegisterCount = 100;
extern double sharedRegisters[kSharedRegisterCount];

// The register a name denotes: exactly five characters, "reg" in any case and
// two decimal digits. -1 when the name is not a register name.
int sharedRegisterNumber(std::string_view name);
