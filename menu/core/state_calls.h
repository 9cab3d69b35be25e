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
// serve) leaves the game as it was, and the player is told so: the game is
// held for a moment with a warning on the frame it shows.
void handOverSave(s8 slotLetter, s32 global);
void handOverLoad(s8 slotLetter, s32 global);

// The warning of a missing state file: drawn into DrawTarget, then the
// freeze, the erase, a further moment with the game frozen, and the thaw.
void flashWarning(const char* text);

// DrawTarget := the frame buffer the display shows now (480 x 272). The game
// may have switched buffers since the display hook last saw one (while the
// freeze waited for the memory card), and the menu must be drawn where it is
// seen. Left as it is when the display shows nothing.
void targetTheShownFrame();

// Waits until the game's own library module has been loaded.
void waitForGameStart();

}  // namespace velmora
