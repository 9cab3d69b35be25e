#include "engine/host/engine_module.h"

#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/library_nids.h"
#include "model/console.h"
#include "platform/address.h"

namespace ambervale::host {

model::ModuleDescription engineModule() {
  model::ModuleDescription module;
  module.name = kModuleName;
  module.attribute = kModuleAttribute;
  model::LibraryExports library;
  library.library = kLibraryName;
  library.version = kLibraryVersion;
  library.attribute = kLibraryAttribute;
  library.functions = {
      {kNidSaveState, platform::codeAddressOf<&pspLsSaveState>()},
      {kNidLoadState, platform::codeAddressOf<&pspLsLoadState>()},
      {kNidPeekButtons, platform::codeAddressOf<&pspLsPeekButtons>()},
      {kNidGetLastResult, platform::codeAddressOf<&pspLsGetLastResult>()},
  };
  module.exports.push_back(library);
  module.moduleStart = platform::codeAddressOf<&module_start>();
  module.moduleRebootBefore = platform::codeAddressOf<&module_reboot_before>();
  return module;
}

void registerEngineFile(const char* fileName) {
  model::Console::current().modules().registerModuleFile(fileName, &engineModule);
}

}  // namespace ambervale::host
