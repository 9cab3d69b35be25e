// What both command threads do around the bound state module: the screenshot
// of a save, the hand-over of a save or load, and the brief warning.
// Internal to menu/core.
#pragma once
#include "platform/types.h"

namespace velmora {

// Whether both entries of EngineBinding are set.
bool engineBound();

// Writes the screenshot of the displayed frame beside the slot's state file.
void takeSlotScreenshot(s32 global, s8 slotLetter);

// Hands the save or load to the state module. A load that the module refuses
// (its result is negative: no state file, a damaged one, or the module cannot
// serve) leaves the game as it was, and the player is told so with a warning
// drawn into the current DrawTarget.
void handOverSave(s8 slotLetter, s32 global);
void handOverLoad(s8 slotLetter, s32 global);

// A warning at the top left for a moment, the game held still while it shows.
void flashWarning(const char* text);

// Waits until the game's own library module has been loaded.
void waitForGameStart();

}  // namespace velmora
