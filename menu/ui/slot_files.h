// The engine's state files as the menu names, lists, exchanges and deletes
// them. A slot's screenshot lies beside its state file under the same name
// with .bmp in place of .bin, and always moves and goes with it.
//
// Names: StateDir + "/" + set + "_" + letter + ".bin", the set being the
// GameId (local) or "globalstate" (global); the engine's StatePath names
// exactly these files. While a save is being written the engine also keeps
// "<name>.new" and "<name>.old" beside them; the menu never takes those for
// slots.
#pragma once
#include "menu/core/core_state.h"
#include "platform/types.h"

namespace velmora {

// The letter of slot 0 to 8, or 0 for any other number.
char slotLetterAt(s32 slot);

// Writes the state file path of a slot of the local (global 0) or global (any
// other value) set into `path`, kMenuPathBytes long, and makes its folder
// (ignoring the result: it normally exists). 0, or -1 with `path` left empty
// when the path would not fit or the letter could not stand in a file name,
// so that nothing ever works on a cut name.
s32 buildSlotPath(s32 global, char* path, char slotLetter);

// Turns a state file path into its screenshot's, in place: the last three
// characters become "bmp". -1, and nothing changed, for a path shorter than that.
s32 toScreenshotPath(char* path);

// Fills SlotLines, SizeLines and SlotPresent for the nine slots of the set.
void listSlots(s32 global);

// Exchanges the state files, screenshots and thumbnails of the slot at
// SlotCursor and of `otherSlot`. A slot without a file simply receives the
// other's. The exchange file (statestmp_0.bin in StateDir) is used only when
// both slots hold one; a leftover one from an interrupted exchange is left as
// it is, never moved into a slot, and two full slots then stay where they are.
void swapSlots(s32 global, s32 otherSlot);

// Removes the state file and the screenshot of the slot at SlotCursor (either
// may be missing) and releases its thumbnail.
void deleteSlot(s32 global);

}  // namespace velmora
