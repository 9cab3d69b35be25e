// The menu's state for settings and the mode order.
#pragma once
#include "menu/config/menu_settings_record.h"
#include "platform/types.h"

namespace velmora {

// The order of the four menu modes: position i (top to bottom) is bits 2i and
// 2i + 1 and holds a mode number 0 to 3.
using ModeOrder = u8;

struct ConfigState {
  MenuSettings settings;
  // The confirm and back buttons of the menu screens, set from SwapButtons by
  // every load. Read them through selectButton() and backButton()
  // (menu_settings.h), which give CIRCLE and CROSS before the first load.
  u32 selectButtonMask;
  u32 backButtonMask;
  u8 buttonsAssigned;  // set by the first load
  ModeOrder modeOrder;
};

}  // namespace velmora
