// The module's entries: start-up with its refusals, and the reboot entry.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/cfw.h"
#include "platform/import_check.h"
#include "platform/init_values.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

// The first model has no upper memory, which holds the state image.
constexpr s32 kUnsupportedModel = 0;
// System software 5.00 and later.
constexpr s32 kOldestSystemVersion = 0x05000000;

constexpr s32 kSetupThreadPriority = 16;
constexpr s32 kSetupThreadStack = 4096;
constexpr u32 kRebootSettleMicroseconds = 50000;

constexpr char kFlashBlockDriver[] = "lflash";
constexpr char kFlashFileSystemDriver[] = "flashfat";

}  // namespace

int module_start(SceSize argumentSize, void* argument) {
  // An import no resolver translated would answer every call with an error;
  // the engine names it and declines to stay rather than run on such answers.
  if (platform::reportUnlinkedImport(kModuleName)) return 1;
  EngineState& state = engineState();
  // Up to 5.55 InitForKernel goes away after boot: what the engine needs of
  // it later (the boot source and file that name the game) is read now.
  platform::readInitValues(state.init);
  if (sceKernelGetModel() == kUnsupportedModel || sceKernelDevkitVersion() < kOldestSystemVersion ||
      state.init.applicationType != platform::kApplicationGame) {
    return 1;  // declines to stay
  }
  const SceUID setup =
      sceKernelCreateThread("setup_thread", &setupThread, kSetupThreadPriority, kSetupThreadStack, 0, nullptr);
  if (setup >= 0) sceKernelStartThread(setup, argumentSize, argument);
  return 0;
}

int module_reboot_before(SceSize, void*) {
  EngineState& state = engineState();
  state.shuttingDown = 1;
  if (state.restoreSeen) {
    // After a restore the flash drivers hold the image's view of the flash;
    // register them afresh so the next system reads the flash as it is.
    platform::IoDriver* block = cfwFindDriver(kFlashBlockDriver);
    platform::IoDriver* fileSystem = cfwFindDriver(kFlashFileSystemDriver);
    if (block != nullptr && fileSystem != nullptr) {
      UnassignFlash();
      sceIoDelDrv(kFlashBlockDriver);
      sceIoDelDrv(kFlashFileSystemDriver);
      sceIoAddDrv(block);
      sceIoAddDrv(fileSystem);
      AssignFlash();
    }
  }
  if (state.semaController > 0) sceKernelSignalSema(state.semaController, 1);
  sceKernelDelayThread(kRebootSettleMicroseconds);
  return 0;
}

}  // namespace ambervale
