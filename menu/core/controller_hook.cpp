// The controller hook: every controller read of the impose driver (directly,
// or through a bound state module's own hook) passes here.
#include "engine/slot_buttons.h"
#include "menu/config/menu_settings.h"
#include "menu/core/hooks.h"
#include "menu/core/menu_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

// What a pending request hides from the caller: SELECT, START, the four
// directions, both triggers, the four symbol buttons and HOME. The volume
// keys, the hold switch and the other switches stay.
constexpr u32 kMenuButtonsKept = 0xFFFE0C06;

// A combination of no buttons would be held at every read; it opens nothing.
bool held(u32 buttons, u32 combination) {
  return combination != 0 && (buttons & combination) == combination;
}

// The request the buttons ask for, with its slot for the quick requests;
// kRequestNone when they ask for nothing.
s32 requestFor(u32 buttons, CoreState& core) {
  const MenuSettings& settings = menuSettings();
  if (held(buttons, settings.startKey)) return kRequestMenu;
  const bool save = (buttons & platform::kButtonRTrigger) != 0;
  if (save || (buttons & platform::kButtonLTrigger) != 0) {
    const s32 slot = buttonsToSlot(buttons);
    if (slot < 0) return kRequestNone;
    core.requestSlot = static_cast<s8>(slot);
    core.requestGlobal = static_cast<s32>(buttons & platform::kButtonSelect);
    return save ? kRequestQuickSave : kRequestQuickLoad;
  }
  if (held(buttons, settings.resetKey)) return kRequestReset;
  if (held(buttons, settings.shutdownKey)) return kRequestStandby;
  return kRequestNone;
}

}  // namespace

s32 buttonsToSlot(u32 buttons) { return ambervale::slots::slotForButtons(buttons); }

int controllerHook(platform::CtrlData* records, int count) {
  CoreState& core = menuState().core;
  const int result = sceCtrlPeekBufferPositive(records, count);
  if (core.overlayFlag == 0 || records == nullptr || count < 1) return result;
  if (core.menuRequest == kRequestNone) {
    // Without a thread to carry it out a request would only hide the buttons
    // for good, so none is raised.
    if (core.servingRequests == 0) return result;
    const s32 request = requestFor(records[0].buttons, core);
    if (request == kRequestNone) return result;
    core.menuRequest = request;
    sceKernelSignalSema(core.sema, 1);
  }
  records[0].buttons &= kMenuButtonsKept;
  return result;
}

}  // namespace velmora
