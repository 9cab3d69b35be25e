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
  if ((buttons & kTriggers) == 0 || slot < 0) return result;
  // Latched before the request: a load refused on the engine's own thread may
  // end before this returns, and lets the latch go when it does.
  state.shortcutLatch = kLatchedUntilResume;
  const int requested =
      (buttons & platform::kButtonRTrigger) ? requestSave(slot, global) : requestLoad(slot, global);
  records[0].buttons &= kShortcutButtonsKept;
  // A refused request brings no resume to clear the latch, so it holds only
  // while the buttons stay down.
  if (requested < 0) state.shortcutLatch = kLatchedUntilRelease;
  return result;
}

}  // namespace ambervale
