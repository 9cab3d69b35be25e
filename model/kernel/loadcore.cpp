// LoadCoreForKernel, ModuleMgrForKernel and the custom firmware's module
// services: finding modules and their exports, loading and starting modules,
// the start-module handler chain.
#include <cstring>
#include <string>

#include "model/console.h"
#include "model/firmware/native_nids.h"
#include "model/kernel/kernel_libraries.h"
#include "model/kernel/modules.h"
#include "model/kernel/prx_loader.h"
#include "platform/cfw.h"
#include "platform/kernel.h"

namespace {

model::Modules& modules() { return model::Console::current().modules(); }

// Kernel result for a module file the model has no stand-in for.
constexpr s32 kNoSuchModule = static_cast<s32>(0x8002012E);

}  // namespace

extern "C" {

platform::ModuleRecord* sceKernelFindModuleByName(const char* name) {
  if (name == nullptr) return nullptr;
  return modules().find(name);
}

SceUID sceKernelLoadModule(const char* path, s32 /*flags*/, void* /*options*/) {
  if (path == nullptr) return kNoSuchModule;
  // The file must be on its device as well: the stand-in replaces its contents only.
  const SceUID fd = sceIoOpen(path, platform::kIoReadOnly, 0);
  if (fd < 0) return fd;
  sceIoClose(fd);
  return modules().load(path);
}

s32 sceKernelStartModule(SceUID module, SceSize argumentSize, void* argument, s32* status,
                         void* /*options*/) {
  if (modules().record(module) == nullptr) return kNoSuchModule;
  const s32 result = modules().start(module, argumentSize, argument);
  if (status != nullptr) *status = result;
  return module;
}

CodeAddress cfwSetStartModuleHandler(CodeAddress handler) {
  return modules().setStartModuleHandler(handler);
}

u32 cfwFindFunction(const char* moduleName, const char* libraryName, u32 nid) {
  if (moduleName == nullptr || libraryName == nullptr) return 0;
  // The service runs the NID through the firmware's resolver first.
  model::Console& console = model::Console::current();
  const u32 resolved = model::firmware::resolveImport(console.config().customFirmware, libraryName, nid,
                                                      console.config().systemVersion);
  if (const CodeAddress found = modules().findExport(moduleName, libraryName, resolved)) return found;
  if (!model::kernelModuleExports(moduleName, libraryName)) return 0;
  return model::findKernelFunction(console, libraryName, nid);
}

}  // extern "C"
