// The menu's state for drawing target, text and screens.
#pragma once
#include "menu/ui/draw_target.h"
#include "menu/ui/notice_backup.h"
#include "menu/ui/refused_states.h"
#include "menu/ui/slot_state.h"
#include "platform/types.h"

namespace velmora {

struct UiState {
  // The frame buffer being drawn into; filled by the menu core before drawing.
  DrawTarget drawTarget;
  // The notice on screen and the picture under it.
  NoticeBackup notice;
  // The slots of the set last listed, the slot cursor and the thumbnails.
  SlotState slots;
  // State files the engine refused as damaged this boot.
  RefusedStates refusedStates;
};

}  // namespace velmora
