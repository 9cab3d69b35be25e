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

// The quick save or load the buttons ask for (kRequestNone for none), with
// its slot letter.
s32 quickRequestFor(u32 buttons, s8* slotLetter) {
  const bool save = (buttons & platform::kButtonRTrigger) != 0;
  if (!save && (buttons & platform::kButtonLTrigger) == 0) return kRequestNone;
  const s32 slot = buttonsToSlot(buttons);
  if (slot < 0) return kRequestNone;
  *slotLetter = static_cast<s8>(slot);
  return save ? kRequestQuickSave : kRequestQuickLoad;
}

// The request the buttons ask for, with its slot for the quick requests;
// kRequestNone when they ask for nothing.
s32 requestFor(u32 buttons, CoreState& core) {
  const MenuSettings& settings = menuSettings();
  if (held(buttons, settings.startKey)) return kRequestMenu;
  if ((buttons & (platform::kButtonRTrigger | platform::kButtonLTrigger)) != 0) {
    s8 slot = 0;
    const s32 quick = quickRequestFor(buttons, &slot);
    if (quick == kRequestNone) return kRequestNone;
    core.requestSlot = slot;
    core.requestGlobal = static_cast<s32>(buttons & platform::kButtonSelect);
    return quick;
  }
  if (held(buttons, settings.resetKey)) return kRequestReset;
  if (held(buttons, settings.shutdownKey)) return kRequestStandby;
  return kRequestNone;
}

// A save or load is under way from the moment a quick request is raised, or
// a request chosen in the menu is handed over, until its outcome is known.
bool stateRequestUnderWay(const CoreState& core) {
  return core.menuRequest == kRequestQuickSave || core.menuRequest == kRequestQuickLoad ||
         core.handOverUnderWay != 0;
}

// A quick save or load pressed anew while another is under way cannot be
// served (the engine takes one at a time): it is noted, and the command
// thread tells the player once the one under way is done. A combination
// still held from the press that raised the request is not a new press.
void noteRequestWhileBusy(u32 buttons, CoreState& core) {
  s8 slot = 0;
  const s32 quick = quickRequestFor(buttons, &slot);
  if (quick == kRequestNone) {
    core.quickCombinationHeld = 0;
    return;
  }
  if (core.quickCombinationHeld != 0) return;
  core.quickCombinationHeld = 1;
  if (menuSettings().useShortcutCtrl != 0 && stateRequestUnderWay(core)) core.refusedWhileBusy = quick;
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
    core.quickCombinationHeld = 1;
    sceKernelSignalSema(core.sema, 1);
  } else {
    noteRequestWhileBusy(records[0].buttons, core);
  }
  records[0].buttons &= kMenuButtonsKept;
  return result;
}

}  // namespace velmora
