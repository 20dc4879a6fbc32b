// Creation and destruction of a vmContext, the variable lookup the host
// uses to bind its special variables, and the stop word every section
// reads on its back-edges.
#include "vm/vmContext.h"

#include <cstring>

#include "vm/sharedRegisters.h"
#include "vm/vm.h"
#include "vm/vmStop.h"

std::atomic<uint64_t> vmStopWord{0};

vmContext* vmCreate() { return new vmContext(); }

void vmDestroy(vmContext* vm) { delete vm; }

double* vmGetVariable(vmContext* vm, const char* name) {
  if (!vm || !name) return nullptr;
  std::string_view n(name);
  // Registers are recognised first so that a register never enters the
  // variable table.
  int reg = sharedRegisterNumber(n);
  if (reg >= 0) return &sharedRegisters[reg];
  return vm->vars.cell(vm->vars.findOrCreate(n));
}

void vmSetOwner(vmContext* vm, effectInstance* owner, memoryRecord* sharedMemory) {
  if (!vm) return;
  vm->memory.owner = owner;
  vm->memory.shared = sharedMemory;
}

vmMemory* vmMemoryOf(vmContext* vm) { return vm ? &vm->memory : nullptr; }
