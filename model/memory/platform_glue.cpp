// The host definitions of platform/ helpers that are the model's memory.
#include "model/console.h"
#include "model/memory/memory.h"
#include "model/kernel/modules.h"
#include "platform/address.h"
#include "platform/hardware.h"
#include "platform/module_state.h"

namespace platform {

// The console is looked up on each call, so a pointer belongs to the console that was current
// then; do not keep it across a change of console.
void* addressToPointer(ConsoleAddress address) {
  return model::Console::current().memory().bytes(address);
}

ConsoleAddress pointerToAddress(const void* pointer) {
  return model::Console::current().memory().addressOf(pointer);
}

// Takes the register path instead of bytes(), so the model can answer each read anew.
u32 readHardwareRegister(ConsoleAddress address) {
  return model::Console::current().memory().readHardwareRegister(address);
}

void* hostModuleStateStorage(const char* moduleName, u32 size, u32 alignment) {
  return model::Console::current().modules().moduleState(moduleName, size, alignment);
}

}  // namespace platform
