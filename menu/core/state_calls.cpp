#include "menu/core/state_calls.h"

#include "menu/core/command_threads.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/shots/screenshot.h"
#include "menu/ui/drawing.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/text_boxes.h"
#include "platform/address.h"
#include "platform/kernel.h"

namespace velmora {
namespace {

// How long the game stays frozen after the freeze that flashed a warning.
constexpr SceUInt kWarningMicroseconds = 100000;
// How long a refused load's warning is shown, the game held meanwhile: long
// enough to be read.
constexpr SceUInt kRefusedLoadMicroseconds = 1000000;
// sceDisplayGetFrameBuf: the buffer being shown now.
constexpr s32 kShownNow = 1;
constexpr s32 kScreenWidth = 480;
constexpr s32 kScreenHeight = 272;
// How often the threads look for the game's library module.
constexpr SceUInt kGameStartPollMicroseconds = 1000;
constexpr char kGameLibraryModule[] = "sceKernelLibrary";

u32 slotArgument(s8 slotLetter) { return static_cast<u8>(slotLetter); }

}  // namespace

bool engineBound() {
  const EngineBinding& binding = menuState().core.binding;
  return binding.saveState != 0 && binding.loadState != 0;
}

void takeSlotScreenshot(s32 global, s8 slotLetter) {
  char path[kMenuPathBytes];
  if (buildSlotPath(global, path, static_cast<char>(slotLetter)) < 0) return;
  if (toScreenshotPath(path) < 0) return;
  captureScreenshot(path);
}

void handOverSave(s8 slotLetter, s32 global) {
  platform::callCode(menuState().core.binding.saveState, slotArgument(slotLetter), global);
}

void handOverLoad(s8 slotLetter, s32 global) {
  const s32 result = static_cast<s32>(
      platform::callCode(menuState().core.binding.loadState, slotArgument(slotLetter), global));
  if (result >= 0) return;
  freezeGame();
  targetTheShownFrame();
  const s32 length = showWarning(0, 0, kStateNotLoaded);
  sceKernelDelayThread(kRefusedLoadMicroseconds);
  eraseNotice(0, 0, length);
  thawGame();
}

void targetTheShownFrame() {
  void* top = nullptr;
  s32 bufferWidth = 0;
  s32 pixelFormat = 0;
  if (sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, kShownNow) < 0 || top == nullptr) return;
  menuState().ui.drawTarget = {kScreenWidth, kScreenHeight, bufferWidth, pixelFormat,
                               platform::pointerToAddress(top)};
}

// The warning stays while the game is held, so that it is on screen for the
// whole pause rather than only while the freeze waits for the memory card.
void flashWarning(const char* text) {
  const s32 length = showWarning(0, 0, text);
  freezeGame();
  sceKernelDelayThread(kWarningMicroseconds);
  eraseNotice(0, 0, length);
  thawGame();
}

void waitForGameStart() {
  while (sceKernelFindModuleByName(kGameLibraryModule) == nullptr) {
    sceKernelDelayThread(kGameStartPollMicroseconds);
  }
}

}  // namespace velmora
