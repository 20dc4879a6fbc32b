// The process-wide registers reg00..reg99.
#include "vm/sharedRegisters.h"

double sharedRegisters[kSharedRegisterCount] = {};

int sharedRegisterNumber(std::string_view name) {
  if (name.size() != 5) return -1;
  // Setting bit 0x20 lowers ASCII capitals, so "REG" and "Reg" match "reg".
  for (int i = 0; i < 3; ++i)
    if ((name[i] | 0x20) != "reg"[i]) return -1;
  if (name[3] < '0' || name[3] > '9' || name[4] < '0' || name[4] > '9') return -1;
  // For example, "reg42" gives 4*10 + 2 = 42.
  return (name[3] - '0') * 10 + (name[4] - '0');
}
