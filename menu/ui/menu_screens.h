// The in-game menu: the mode screen and the slot screen over the game's frame
// buffer (DrawTarget), run by the menu core while the game is frozen.
#pragma once
#include "platform/types.h"

namespace velmora {

// Runs the menu until the user leaves it, then restores the game's image.
// When a slot was chosen it stores its slot letter, the global flag (1 for
// the global set) and the load flag (1 to load); otherwise all three stay as
// they were, so a caller presets the letter to one that names no slot.
void runMenu(s8* slotLetter, s32* global, s32* load);

}  // namespace velmora
