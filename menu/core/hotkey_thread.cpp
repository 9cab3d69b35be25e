// "StatesExThread": the menu on its own combination (StartKey2), drawn on the
// game's frame buffer, for when the overlay does not run.
#include "menu/config/menu_settings.h"
#include "menu/core/command_threads.h"
#include "menu/core/game_freeze.h"
#include "menu/core/menu_state.h"
#include "menu/core/state_calls.h"
#include "menu/ui/menu_screens.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

constexpr SceUInt kPollMicroseconds = 50000;
// sceDisplayGetFrameBuf: the buffer being shown now.
constexpr s32 kShownNow = 1;
constexpr s8 kNoSlot = 0;

void targetTheDisplay() {
  s32 mode = 0;
  s32 width = 0;
  s32 height = 0;
  sceDisplayGetMode(&mode, &width, &height);
  void* top = nullptr;
  s32 bufferWidth = 0;
  s32 pixelFormat = 0;
  sceDisplayGetFrameBuf(&top, &bufferWidth, &pixelFormat, kShownNow);
  menuState().ui.drawTarget = {width, height, bufferWidth, pixelFormat,
                               top == nullptr ? 0 : platform::pointerToAddress(top)};
}

}  // namespace

// Gives -1 with no engine bound, 0 when no slot was chosen, 1 once a save was handed over and 2
// for a load; 1 and 2 do not say that the request succeeded. The game is frozen before the frame
// buffer is looked up, so the menu draws on the frame being held.
s32 hotkeyMenu() {
  if (!engineBound()) return -1;
  s8 slot = kNoSlot;
  s32 global = 0;
  s32 load = 0;
  freezeGame();
  targetTheDisplay();
  runMenu(&slot, &global, &load);
  if (slot != kNoSlot && load == 0) takeSlotScreenshot(global, slot);
  if (slot != kNoSlot && load != 0) takeBeforeLoadScreenshot(slot);
  // The thaw comes before the hand-over, which freezes and thaws the game itself for its notices.
  thawGame();
  if (slot == kNoSlot) return 0;
  if (load != 0) {
    handOverLoad(slot, global);
    return 2;
  }
  handOverSave(slot, global);
  return 1;
}

int statesExThread(SceSize, void*) {
  waitForGameStart();
  const CoreState& core = menuState().core;
  for (;;) {
    platform::CtrlData record{};
    sceCtrlPeekBufferPositive(&record, 1);
    const u32 combination = menuSettings().startKey2;
    // A combination of 0 would match any buttons, so it is ruled out. Extra buttons do not matter:
    // 0x301 held matches 0x300, as 0x301 & 0x300 is 0x300.
    if (core.overlayFlag == 0 && combination != 0 && (record.buttons & combination) == combination) {
      // With no engine bound, the first press ends this thread.
      if (hotkeyMenu() < 0) break;
    }
    sceKernelDelayThread(kPollMicroseconds);
  }
  return sceKernelExitDeleteThread(0);
}

}  // namespace velmora
