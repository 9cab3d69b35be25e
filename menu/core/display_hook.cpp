// The display hook and the placing of both hooks in the impose driver.
#include "menu/core/code_patching.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_state.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

constexpr char kImposeModule[] = "sceImpose_Driver";
constexpr char kDisplayModule[] = "sceDisplay_Service";
constexpr char kControllerLibrary[] = "sceCtrl_driver";
constexpr char kDisplayLibrary[] = "sceDisplay_driver";

// The overlay draws on the LCD's whole picture whatever buffer it is given.
constexpr s32 kOverlayWidth = 480;
constexpr s32 kOverlayHeight = 272;

}  // namespace

s32 hookController(u32 fallbackNid) {
  const HookNidList candidates = controllerReadCandidates(sceKernelDevkitVersion(), fallbackNid);
  for (u32 i = 0; i < candidates.count; ++i) {
    const ConsoleAddress stub = findImportByNid(kImposeModule, kControllerLibrary, candidates.nids[i]);
    if (stub == 0) continue;
    writeJumpPatch(stub, platform::codeAddressOf<&controllerHook>());
    flushPatchedCode();
    return 0;
  }
  return -1;
}

s32 hookDisplay(u32 fallbackNid) {
  const HookNidList candidates = frameBufferCallCandidates(sceKernelDevkitVersion(), fallbackNid);
  for (u32 i = 0; i < candidates.count; ++i) {
    // The driver's import and the display service's export must name the same
    // call; a module missing from the console is reported once, not per NID.
    const ConsoleAddress stub = findImportByNid(kImposeModule, kDisplayLibrary, candidates.nids[i]);
    if (stub == 0) continue;
    const CodeAddress real = findExportByNid(kDisplayModule, kDisplayLibrary, candidates.nids[i]);
    if (real == 0) return -1;
    menuState().core.realDisplayFunction = real;
    writeJumpPatch(stub, platform::codeAddressOf<&displayHook>());
    flushPatchedCode();
    return 0;
  }
  return -1;
}

int displayHook(u32 firstArgument, u32 topAddress, s32 bufferWidth, s32 pixelFormat, u32 fifth,
                u32 sixth, u32 seventh, u32 eighth) {
  CoreState& core = menuState().core;
  core.overlayFlag ^= 1;
  core.overlayFrame = {kOverlayWidth, kOverlayHeight, bufferWidth, pixelFormat, topAddress};
  return static_cast<int>(platform::callCode(core.realDisplayFunction, firstArgument, topAddress,
                                             bufferWidth, pixelFormat, fifth, sixth, seventh, eighth));
}

}  // namespace velmora
