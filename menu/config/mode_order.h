// The order of the four menu modes on the mode screen, kept in a one-byte file
// beside the settings file.
#pragma once
#include "menu/config/config_state.h"
#include "platform/types.h"

namespace velmora {

inline constexpr char kModeOrderFileName[] = "velmora_glint_order.bin";

// Positions 0, 1, 2, 3 hold the modes 0, 1, 2, 3 (local save, global save,
// local load, global load):
//   bits 7-6 | 5-4 | 3-2 | 1-0
//     pos 3  | pos 2 | pos 1 | pos 0   ->  11 10 01 00 = 0xE4
inline constexpr ModeOrder kDefaultModeOrder = 0xE4;
inline constexpr u32 kModeCount = 4;

// The mode at a position; 0 for a position past the last.
u32 modeAtPosition(ModeOrder order, u32 position);

// The first position holding the mode, or 0 when none does.
u32 positionOfMode(ModeOrder order, u32 mode);

// The order with the modes at two positions exchanged; unchanged when the
// positions are equal or one lies past the last.
ModeOrder swapModePositions(ModeOrder order, u32 first, u32 second);

// Reads the menu's ModeOrder from the order file in `directory`; the default
// order when it cannot be opened or is empty. Any byte value is accepted.
void loadModeOrder(const char* directory);

// Writes the menu's ModeOrder into the order file in `directory`: 0, or -1
// when the file cannot be opened or the byte not written.
s32 saveModeOrder(const char* directory);

}  // namespace velmora
