// The setup thread: finds the hook sites, creates the engine's threads and
// semaphores, registers the event handler and redirects the controller read.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/hook_sites.h"
#include "platform/address.h"
#include "platform/cfw.h"
#include "platform/kernel.h"
#include "platform/mips.h"
#include "platform/sysclib.h"

namespace ambervale {
namespace {

constexpr char kImposeDriver[] = "sceImpose_Driver";
constexpr u32 kImposePollMicroseconds = 1000;

// The controller read that the impose driver imports and the engine takes over.
constexpr char kControllerService[] = "sceController_Service";
constexpr char kControllerLibrary[] = "sceCtrl";
constexpr char kControllerDriverLibrary[] = "sceCtrl_driver";
constexpr u32 kNidCtrlPeekBufferPositive = 0x3A622550;

constexpr s32 kEnginePriority = 16;
constexpr s32 kInOutThreadStack = 0x5000;
constexpr s32 kLoadThreadStack = 4096;

// Events 0x401 and 0x400000 both lie in this group mask.
constexpr u32 kEventMask = 0x00ffff00;

// StateRoot := the argument's text up to its last '/'. False, and StateRoot
// left empty, when that does not fit: a cut root would name another folder.
bool copyStateRoot(EngineState& state, const void* argument, SceSize argumentSize) {
  state.stateRoot[0] = 0;
  if (argument == nullptr || argumentSize == 0) return true;
  const char* text = static_cast<const char*>(argument);
  u32 length = 0;
  u32 lastSlash = 0;
  bool slashSeen = false;
  while (length < argumentSize && text[length] != 0) {
    if (text[length] == '/') {
      lastSlash = length;
      slashSeen = true;
    }
    ++length;
  }
  const u32 rootLength = slashSeen ? lastSlash : length;
  if (rootLength + 1 > kStateRootBytes) return false;
  memcpy(state.stateRoot, text, rootLength);
  state.stateRoot[rootLength] = 0;
  return true;
}

void writeJump(ConsoleAddress site, CodeAddress target) {
  u32* words = platform::toPointer<u32>(site);
  words[0] = platform::mips::jumpTo(target);
  words[1] = platform::mips::kNop;
}

}  // namespace

int setupThread(SceSize argumentSize, void* argument) {
  EngineState& state = engineState();
  // Named now as well as when the game's library starts: an engine loaded
  // after the game must still name the files the menu names.
  DeriveGameId();

  state.previousStartHandler = cfwSetStartModuleHandler(platform::codeAddressOf<&OnModuleStart>());

  while (sceKernelFindModuleByName(kImposeDriver) == nullptr) sceKernelDelayThread(kImposePollMicroseconds);

  // With a root that does not fit the engine stays idle: every request is
  // refused as not ready.
  if (!copyStateRoot(state, argument, argumentSize)) return sceKernelExitDeleteThread(0);

  state.controllerStub = FindImportStub(kControllerService, kControllerLibrary, kNidCtrlPeekBufferPositive,
                                        kImposeDriver, kControllerDriverLibrary);
  if (state.controllerStub == 0) return sceKernelExitDeleteThread(0);
  state.powerHookSite = FindPowerHookSite();
  if (state.powerHookSite == 0) return sceKernelExitDeleteThread(0);

  const u32* hook = platform::toPointer<u32>(state.powerHookSite);
  state.savedHookWords[0] = hook[0];
  state.savedHookWords[1] = hook[1];
  state.hookContinuation = state.powerHookSite + 8;

  const SceUID inOut = sceKernelCreateThread("InOutThread", &inOutThread, kEnginePriority, kInOutThreadStack, 0, nullptr);
  if (inOut < 0) return sceKernelExitDeleteThread(0);
  state.semaController = sceKernelCreateSema("SemaController", 0, 0, 1, nullptr);
  if (state.semaController < 0) return sceKernelExitDeleteThread(0);
  state.secondarySema = sceKernelCreateSema("SecondarySema", 0, 0, 1, nullptr);
  if (state.secondarySema < 0) return sceKernelExitDeleteThread(0);
  state.requestSema = sceKernelCreateSema("RequestSema", 0, 1, 1, nullptr);
  if (state.requestSema < 0) return sceKernelExitDeleteThread(0);
  sceKernelStartThread(inOut, 0, nullptr);

  state.loadThread = sceKernelCreateThread("load_thread", &loadThread, kEnginePriority, kLoadThreadStack, 0, nullptr);
  if (state.loadThread < 0) return sceKernelExitDeleteThread(0);

  strcpy(state.eventHandlerName, "ProcessSignals");
  memset(&state.eventHandler, 0, sizeof state.eventHandler);
  state.eventHandler.size = sizeof state.eventHandler;
  state.eventHandler.name = platform::pointerToAddress(state.eventHandlerName);
  state.eventHandler.typeMask = kEventMask;
  state.eventHandler.handler = platform::codeAddressOf<&ProcessSignals>();
  sceKernelRegisterSysEventHandler(&state.eventHandler);

  sceKernelStartThread(state.loadThread, 0, nullptr);

  writeJump(state.controllerStub, platform::codeAddressOf<&pspLsPeekButtons>());
  FlushCaches();
  state.hooksInstalled = 1;
  return sceKernelExitDeleteThread(0);
}

void FlushCaches() {
  sceKernelIcacheInvalidateAll();
  sceKernelDcacheWritebackInvalidateAll();
}

}  // namespace ambervale
