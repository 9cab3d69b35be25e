// What both command threads do around the bound state module: the screenshot
// of a save, the hand-over of a save or load, and the brief warning.
// Internal to menu/core.
#pragma once
#include "platform/types.h"

namespace velmora {

// Whether both entries of EngineBinding are set.
bool engineBound();

// Writes the screenshot of the displayed frame for a save of the slot: as the
// slot's new picture (.bmn), which the engine puts in place with the state,
// or, for a state module that cannot report outcomes, as its .bmp.
void takeSlotScreenshot(s32 global, s8 slotLetter);

// Hands the save or load to the state module and waits, on this thread, for
// its outcome (pspLsGetLastResult, when the module has it). A request refused
// at once or failing later leaves the game and the slot as they were, and the
// player is told so: the game is held for a moment with "STATE NOT SAVED!"
// or "STATE NOT LOADED!" on the frame it shows. One that went through, as the
// engine reports, is said for one frame: "STATE SAVED", or "STATE LOADED"
// (heard by the restored memory, which was waiting for its own save).
// With the UndoLoad setting a load is preceded by a save of the moment before
// it into the game's own slot '0' (stick/slot_generations.h); the load goes
// on only when that save went through.
void handOverSave(s8 slotLetter, s32 global);
void handOverLoad(s8 slotLetter, s32 global);

// The picture of the moment before a load of the slot, taken while the game
// is frozen, when UndoLoad will keep that moment.
void takeBeforeLoadScreenshot(s8 slotLetter);

// A quick save or load pressed while another request was under way was not
// carried out: the player is told so ("STATE NOT SAVED!", then "ANOTHER
// SAVE IS UNDER WAY") on the shown frame, the game held meanwhile. Nothing
// when there was none. Called once the request under way is done.
void tellOfRequestWhileBusy();

// The warning of a missing state file: drawn into DrawTarget, then the
// freeze, a second with the warning on the shown frame and the game frozen,
// the picture put back under it, and the thaw.
void flashWarning(const char* text);

// DrawTarget := the frame buffer the display shows now (480 x 272). The game
// may have switched buffers since the display hook last saw one (while the
// freeze waited for the memory card), and the menu must be drawn where it is
// seen. Left as it is when the display shows nothing.
void targetTheShownFrame();

// Waits until the game's own library module has been loaded.
void waitForGameStart();

}  // namespace velmora
