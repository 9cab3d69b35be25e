// PspLsLibrary: the engine's face to other modules, and its shortcut buttons.
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/slot_buttons.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {

namespace {

// The buttons the impose driver must not see once they made a request:
// SELECT, START, the directions, both triggers, the symbol buttons and HOME.
constexpr u32 kShortcutButtonsKept = 0xfffe0c06;

}  // namespace

int ButtonsToSlot(u32 buttons) { return slots::slotForButtons(buttons); }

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
