// The menu's start entry: the checks, the values derived from the menu's own
// path, the hooks and bindings, the handlers and the command threads.
#include "menu/config/config_paths.h"
#include "menu/config/menu_settings.h"
#include "menu/core/command_threads.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_start.h"
#include "menu/core/menu_state.h"
#include "menu/ui/text_boxes.h"
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/import_check.h"
#include "platform/init_values.h"
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/sysclib.h"

namespace velmora {
namespace {

// The first model has no upper memory; 5.00 is the oldest system supported.
constexpr s32 kUnsupportedModel = 0;
constexpr s32 kOldestSystemVersion = 0x05000000;
// The one system version the outside sleep plug-in was made for.
constexpr s32 kSleepModeTestSystem = 0x05000010;

constexpr char kEngineModule[] = "Ambervale";
constexpr char kSleepPatchModule[] = "sleep_patch";
constexpr char kSleepModeTestModule[] = "pspSleepMode_test";

// The menu's own file is "velmora_glint_mod.prx", as long as the settings
// file's name: cutting that many characters off its path leaves its folder.
constexpr u32 kOwnFileNameLength = sizeof(kSettingsFileName) - 1;
constexpr char kPspStateFolder[] = "/PSP/SAVESTATE";
constexpr char kStateFolderName[] = "SAVESTATE";
constexpr SceMode kFolderMode = 0777;

// Titles started from a disc image; their file is the image's.
constexpr s32 kTitleDiscImage = 0x123;
constexpr s32 kTitleDiscImageOther = 0x125;

constexpr char kSysEventName[] = "SysEventHandler";
// Every event group but the lowest and the highest byte's.
constexpr u32 kSysEventTypeMask = 0x00FFFF00;

constexpr char kSemaName[] = "sema";
constexpr char kStatesThreadName[] = "StatesThread";
constexpr char kStatesExThreadName[] = "StatesExThread";
constexpr s32 kThreadPriority = 16;
constexpr s32 kThreadStackBytes = 5376;

// The start-up work (settings, folders, hooks, handlers) runs on a thread of
// its own: the kernel runs a plug-in's module_start on a 4 KiB stack, and the
// settings reader's frames and the kernel's file calls below them need more.
// A thread of ours keeps that size in our own code; the other way, exporting
// module_start_thread_parameter, would take a syslib variable through the
// table generator, the packer's checks and the loaders. module_start waits
// for the thread, so the start stays as synchronous as it was.
constexpr char kStartThreadName[] = "VelmoraStartThread";
constexpr char kStartSemaName[] = "VelmoraStartSema";
constexpr s32 kStartThreadPriority = 15;
constexpr s32 kStartThreadStackBytes = 16 * 1024;

bool consoleSupported() {
  return sceKernelGetModel() != kUnsupportedModel && sceKernelDevkitVersion() >= kOldestSystemVersion &&
         menuState().core.init.applicationType == platform::kApplicationGame;
}

// The length of the module's path, or -1 when there is none or it does not
// fit the menu's path buffers (then nothing of it is taken).
s32 ownPathLength(SceSize argumentSize, const char* path) {
  if (path == nullptr) return -1;
  for (u32 i = 0; i < argumentSize && i < kMenuPathBytes; ++i) {
    if (path[i] == '\0') return static_cast<s32>(i);
  }
  return -1;
}

void derivePluginFolders(const char* path, u32 length) {
  CoreState& core = menuState().core;
  const u32 prefix = length < kDevicePrefixLength ? length : kDevicePrefixLength;
  memcpy(core.devicePrefix, path, prefix);
  core.devicePrefix[prefix] = '\0';
  const u32 folder = length > kOwnFileNameLength ? length - kOwnFileNameLength : 0;
  memcpy(core.pluginDir, path, folder);
  core.pluginDir[folder] = '\0';
}

void makeStateFolder() {
  CoreState& core = menuState().core;
  const bool inPspFolder = menuSettings().usePSPDir != 0;
  const s32 made = inPspFolder ? joinPath(core.stateDir, kPspStateFolder, core.devicePrefix)
                               : joinPath(core.stateDir, kStateFolderName, core.pluginDir);
  if (made < 0) return;
  const SceUID folder = sceIoDopen(core.stateDir);
  if (folder >= 0) {
    sceIoDclose(folder);
  } else {
    sceIoMkdir(core.stateDir, kFolderMode);
  }
}

void readLaunchedTitle() {
  CoreState& core = menuState().core;
  core.launchType = bridgeApplicationType();
  bridgeInitFileName(core.launchFile);
  core.launchFile[kMenuPathBytes - 1] = '\0';
  if (core.launchType == kTitleDiscImage || core.launchType == kTitleDiscImageOther) {
    const char* image = cfwGetDiscImagePath();
    if (image != nullptr && strlen(image) < kMenuPathBytes) {
      strcpy(core.launchFile, image);
    } else if (image != nullptr) {
      core.launchFile[0] = '\0';  // never relaunch a cut name
    }
  }
}

void recordBootThreads() {
  CoreState& core = menuState().core;
  s32 count = 0;
  if (sceKernelGetThreadmanIdList(platform::kIdListThreads, core.bootThreads,
                                  static_cast<s32>(kThreadListCapacity), &count) < 0) {
    count = 0;
  }
  if (count < 0) count = 0;
  if (count > static_cast<s32>(kThreadListCapacity)) count = static_cast<s32>(kThreadListCapacity);
  core.bootThreadCount = count;
}

void bindLoadedStateModules() {
  CoreState& core = menuState().core;
  if (sceKernelFindModuleByName(kEngineModule) != nullptr) bindEngine();
  if (platform::ModuleRecord* patch = sceKernelFindModuleByName(kSleepPatchModule)) bindSleepPatch(patch);
  platform::ModuleRecord* sleepTest = sceKernelFindModuleByName(kSleepModeTestModule);
  if (sleepTest != nullptr && adaptSleepModeTest(sleepTest) == 0) {
    if (sceKernelDevkitVersion() != kSleepModeTestSystem) core.firmwareWarning |= kFirmwareWarningTitleBit;
    if (hookController(menuSettings().nid2) < 0) core.pendingHooks |= kPendingControllerHook;
  }
}

void registerSysEventHandler() {
  CoreState& core = menuState().core;
  strcpy(core.sysEventName, kSysEventName);
  platform::SysEventHandler& record = core.sysEventRecord;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.name = platform::pointerToAddress(core.sysEventName);
  record.typeMask = kSysEventTypeMask;
  record.handler = platform::codeAddressOf<&onSysEvent>();
  sceKernelRegisterSysEventHandler(&record);
}

SceUID startThread(const char* name, SceKernelThreadEntry entry, SceSize argumentSize, void* argument) {
  const SceUID thread = sceKernelCreateThread(name, entry, kThreadPriority, kThreadStackBytes, 0, nullptr);
  if (thread >= 0) sceKernelStartThread(thread, argumentSize, argument);
  return thread;
}

// Everything the start does once it has accepted the console, on the start
// thread's stack; `argument` is the kept copy of the menu's path.
int startUp(SceSize, void*) {
  CoreState& core = menuState().core;
  const u32 length = strlen(core.ownPath);
  derivePluginFolders(core.ownPath, length);
  // Each command thread gets the menu's path as its argument.
  const SceSize argumentSize = length + 1;
  void* argument = core.ownPath;

  char settingsPath[kMenuPathBytes];
  if (joinPath(settingsPath, kSettingsFileName, core.pluginDir) == 0) loadMenuSettings(settingsPath);
  makeStateFolder();
  readGameId(core.gameId);
  readLaunchedTitle();
  recordBootThreads();
  core.menuRequest = kRequestNone;

  if (hookDisplay(menuSettings().nid1) < 0) core.pendingHooks |= kPendingDisplayHook;
  bindLoadedStateModules();
  core.previousStartHandler = cfwSetStartModuleHandler(platform::codeAddressOf<&onMenuModuleStart>());
  registerSysEventHandler();
  core.sema = sceKernelCreateSema(kSemaName, 0, 0, 1, nullptr);
  core.statesThread = startThread(kStatesThreadName, &statesThread, argumentSize, argument);
  if (menuSettings().startKey2 != 0) {
    core.statesExThread = startThread(kStatesExThreadName, &statesExThread, argumentSize, argument);
  }
  sceKernelSignalSema(core.startDone, 1);
  return sceKernelExitDeleteThread(0);
}

}  // namespace

int module_start(SceSize argumentSize, void* argument) {
  // An import no resolver translated would answer every call with an error;
  // the menu names it and stays out rather than run on such answers.
  if (platform::reportUnlinkedImport(kMenuModuleName)) return -1;
  CoreState& core = menuState().core;
  // Up to 5.55 InitForKernel goes away after boot: what the menu needs of it
  // later is read now.
  platform::readInitValues(core.init);
  if (!consoleSupported()) return -1;
  const char* path = static_cast<const char*>(argument);
  const s32 length = ownPathLength(argumentSize, path);
  // A path too long for the menu's buffers would give folders cut short, which
  // name some other file; the menu stays out rather than work on them.
  if (length < 0) return -1;
  // The kernel's argument block lasts only as long as this call.
  memcpy(core.ownPath, path, static_cast<u32>(length));
  core.ownPath[length] = '\0';

  core.startDone = sceKernelCreateSema(kStartSemaName, 0, 0, 1, nullptr);
  if (core.startDone < 0) return -1;
  const SceUID thread = sceKernelCreateThread(kStartThreadName, &startUp, kStartThreadPriority,
                                              kStartThreadStackBytes, 0, nullptr);
  if (thread < 0 || sceKernelStartThread(thread, static_cast<SceSize>(length + 1), core.ownPath) < 0) {
    sceKernelDeleteSema(core.startDone);
    return -1;
  }
  sceKernelWaitSema(core.startDone, 1, nullptr);
  sceKernelDeleteSema(core.startDone);
  return 0;
}

}  // namespace velmora
