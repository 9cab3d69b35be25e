// What the kernel and the custom firmware tell about the console and the
// running title, all from the console's configuration.
#include <cstdio>
#include <cstring>

#include "model/console.h"
#include "model/firmware/boot_end.h"
#include "model/firmware/not_linked.h"
#include "model/io/io.h"
#include "model/kernel/kernel_errors.h"
#include "model/memory/memory.h"
#include "platform/cfw.h"
#include "platform/kernel.h"

namespace {

model::Console& console() { return model::Console::current(); }
const model::ConsoleConfig& config() { return console().config(); }

char* kernelString(ConsoleAddress address) {
  if (address == 0) return nullptr;
  return reinterpret_cast<char*>(console().memory().bytes(address));
}

bool initGone() { return model::firmware::initLibraryGone(); }
constexpr s32 kNotLinked = static_cast<s32>(model::firmware::kLibraryNotLinked);

// KUBridge's file name buffer, as its callers allocate it.
constexpr usize kBridgePathBytes = 256;

}  // namespace

extern "C" {

// SysMemForKernel
s32 sceKernelGetModel() { return config().modelNumber; }
s32 sceKernelDevkitVersion() { return config().systemVersion; }

// InitForKernel. The kernel's "apitype" is how the running title was started,
// which is what the firmware's bridge reports as its application type.
// On 5.xx the library goes away once the game runs (model/firmware/boot_end.h):
// host callers then get the "library not linked" error, and no file name.
s32 sceKernelApplicationType() { return initGone() ? kNotLinked : config().applicationType; }
s32 sceKernelInitApitype() { return initGone() ? kNotLinked : config().titleApplicationType; }
s32 sceKernelBootFrom() { return initGone() ? kNotLinked : config().bootFrom; }
// The string lives in the kernel's memory, written once at boot: a caller that
// changes it in place changes it for everyone, as on the console.
char* sceKernelInitFileName() {
  return initGone() ? nullptr : kernelString(console().io().initFileNameAddress());
}

// KUBridge
s32 bridgeApplicationType() { return config().titleApplicationType; }
s32 bridgeInitFileName(char* path) {
  if (path == nullptr) return model::error::kBadAddress;
  // The firmware copies without a limit; the model keeps to the 256 bytes
  // every caller passes, so a long path is cut rather than overrunning.
  std::snprintf(path, kBridgePathBytes, "%s", config().titlePath.c_str());
  return 0;
}
s32 bridgeModelNumber() { return config().bridgeModelNumber; }
s32 bridgeBootSource() { return config().bridgeBootSource; }
s32 cfwKernelBootFrom() { return config().bridgeBootSource; }

// SystemCtrlForKernel
char* cfwGetDiscImagePath() { return kernelString(console().io().discImagePathAddress()); }
platform::IoDriver* cfwFindDriver(const char* driverName) {
  return console().io().findDriver(driverName);
}
s32 cfwLaunchTitle(s32 applicationType, const char* path, platform::LaunchParams* params) {
  return console().io().launchTitle(applicationType, path, params);
}

}  // extern "C"
