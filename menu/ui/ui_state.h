// The menu's state for drawing target, text and screens.
#pragma once
#include "menu/ui/draw_target.h"
#include "menu/ui/slot_state.h"
#include "platform/types.h"

namespace velmora {

struct UiState {
  // The frame buffer being drawn into; filled by the menu core before drawing.
  DrawTarget drawTarget;
  // What notices are erased with: the first 16-bit word of a frame buffer the
  // display hook saw, 0 until it has taken one (see fillEraseRect).
  u16 eraseColor;
  // The slots of the set last listed, the slot cursor and the thumbnails.
  SlotState slots;
};

}  // namespace velmora
