/*
 * Describes the menu to the console model as a named kernel-mode module whose start entry is
 * module_start, and registers that description under a file name.
 */
#include "menu/core/host/menu_module.h"

#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "model/console.h"
#include "platform/address.h"

namespace velmora::host {
namespace {

// A kernel-mode module.
constexpr u16 kMenuModuleAttribute = 0x1007;

}  // namespace

model::ModuleDescription menuModule() {
  model::ModuleDescription module;
  module.name = kMenuModuleName;
  module.attribute = kMenuModuleAttribute;
  module.moduleStart = platform::codeAddressOf<&module_start>();
  return module;
}

void registerMenuFile(const char* fileName) {
  // The function is passed, not its result.
  model::Console::current().modules().registerModuleFile(fileName, &menuModule);
}

}  // namespace velmora::host
