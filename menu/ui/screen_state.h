// The menu screens' state: the mode in use and the game's image under the
// menu while it is open.
#pragma once
#include "menu/ui/image_buffer.h"
#include "platform/types.h"

namespace velmora {

// MenuMode values. Bit 0 picks the global slot set, bit 1 loading.
inline constexpr s32 kModeLocalSave = 0;
inline constexpr s32 kModeGlobalSave = 1;
inline constexpr s32 kModeLocalLoad = 2;
inline constexpr s32 kModeGlobalLoad = 3;
inline constexpr s32 kModeGlobalBit = 0x1;
inline constexpr s32 kModeLoadBit = 0x2;

struct ScreenState {
  // MenuMode: kept for the life of the plug-in, so the mode last chosen is
  // the one highlighted when the mode screen comes back.
  s32 menuMode;
  // MenuBacking: the game's image under both screens' upper part, taken when
  // the menu opens. PaneBacking: under the thumbnail pane, taken at the first
  // slot screen. Both are given back when the menu closes.
  ImageBuffer menuBacking;
  ImageBuffer paneBacking;
  // The mode screen lists "UNDO LAST LOAD" under the modes: the moment before
  // the last load is kept (the slot '0' of the game's own set).
  u8 undoLoadListed;
};

}  // namespace velmora
