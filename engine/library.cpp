// PspLsLibrary: the engine's face to other modules, and its shortcut buttons.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

int requestSave(int slot, int global);
int requestLoad(int slot, int global);

namespace {

// The buttons the impose driver must not see once they made a request:
// SELECT, START, the directions, both triggers, the symbol buttons and HOME.
constexpr u32 kShortcutButtonsKept = 0xfffe0c06;

struct SlotButton {
  u32 button;
  char slot;
};
// Precedence, first held wins. Not the menu's listing order.
constexpr SlotButton kSlotButtons[] = {
    {platform::kButtonLeft, 'l'},     {platform::kButtonUp, 'u'},       {platform::kButtonDown, 'd'},
    {platform::kButtonRight, 'r'},    {platform::kButtonSquare, 'q'},   {platform::kButtonTriangle, 't'},
    {platform::kButtonCross, 'x'},    {platform::kButtonCircle, 'c'},   {platform::kButtonStart, 's'},
};

}  // namespace

int ButtonsToSlot(u32 buttons) {
  for (const SlotButton& b : kSlotButtons) {
    if (buttons & b.button) return b.slot;
  }
  return -1;
}

int pspLsSaveState(int slot, int global) { return requestSave(slot & 0xff, global); }

int pspLsLoadState(int slot, int global) { return requestLoad(slot & 0xff, global); }

int pspLsPeekButtons(platform::CtrlData* records, int count) {
  const int result = sceCtrlPeekBufferPositive(records, count);
  EngineState& state = engineState();
  if (records == nullptr || count < 1) return result;
  const u32 buttons = records[0].buttons;
  constexpr u32 kTriggers = platform::kButtonLTrigger | platform::kButtonRTrigger;
  if (state.shortcutLatch == kLatchedUntilRelease && (buttons & kTriggers) == 0) {
    state.shortcutLatch = 0;
  }
  if (state.shortcutLatch) return result;
  const int global = (buttons & platform::kButtonSelect) ? 1 : 0;
  const int slot = ButtonsToSlot(buttons);
  int requested = 0;
  if (buttons & platform::kButtonRTrigger) {
    if (slot < 0) return result;
    requested = requestSave(slot, global);
  } else if (buttons & platform::kButtonLTrigger) {
    if (slot < 0) return result;
    requested = requestLoad(slot, global);
  } else {
    return result;
  }
  records[0].buttons &= kShortcutButtonsKept;
  // A refused request (no such state file) brings no resume to clear the
  // latch, so it holds only while the buttons stay down.
  state.shortcutLatch = requested < 0 ? kLatchedUntilRelease : kLatchedUntilResume;
  return result;
}

}  // namespace ambervale
