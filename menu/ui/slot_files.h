// The engine's state files as the menu names, lists, exchanges and deletes
// them. A slot's screenshot lies beside its state file under the same name
// with .bmp in place of .bin, and always moves and goes with it.
//
// Names: StateDir + "/" + set + "_" + letter + ".bin", the set being the
// GameId (local) or "globalstate" (global); the engine's StatePath names
// exactly these files. A save and an exchange pass through other names
// (stick/slot_files.h, stick/exchange_journal.h), which the menu never
// takes for slots; whatever they leave when cut short is finished or undone
// before a set is listed.
#pragma once
#include "menu/core/core_state.h"
#include "platform/types.h"

namespace velmora {

// The letter of slot 0 to 8, or 0 for any other number.
char slotLetterAt(s32 slot);

// Writes the state file path of a slot of the local (global 0) or global (any
// other value) set into `path`, kMenuPathBytes long, and makes its folder the
// first time it names it (ignoring the result: it normally exists). 0, or -1 with `path` left empty
// when the path would not fit or the letter could not stand in a file name,
// so that nothing ever works on a cut name.
s32 buildSlotPath(s32 global, char* path, char slotLetter);

// Turns a state file path into its screenshot's, in place: the last three
// characters become "bmp". -1, and nothing changed, for a path shorter than that.
s32 toScreenshotPath(char* path);

// Fills SlotLines, SizeLines and SlotPresent for the nine slots of the set,
// after recoverSlotFiles.
void listSlots(s32 global);

// Finishes or undoes every save and exchange of the set's slots that was cut
// short. Skipped while the engine has a request under way (its files are
// then on their way, not left over).
void recoverSlotFiles(s32 global);

// Removes the picture of a slot that has no state (left by a delete cut
// between its two removes), unless a save of the slot is under way.
void dropPictureWithoutState(const char* statePath);

// Whether the bound engine reports a save or load under way.
bool engineRequestUnderWay();

// Exchanges the state files, screenshots and thumbnails of the slot at
// SlotCursor and of `otherSlot`; a slot without a file simply receives the
// other's. A journal (statestmp_0.txt) names the exchange, and the spare
// names statestmp_0.bin and .bmp are used only when both slots hold a file of
// that kind; a file under a spare name that no journal accounts for is
// moved into LEFTOVER first (stick/slot_changes.h). Whatever call fails, both
// slots keep their files or both have the other's. Nothing happens while the
// engine has a request under way.
void swapSlots(s32 global, s32 otherSlot);

// Removes the state file of the slot at SlotCursor, then its screenshot
// (either may be missing; a state that cannot be removed keeps its picture),
// and releases its thumbnail; then its previous generation the same way.
// Nothing happens while the engine has a request under way.
void deleteSlot(s32 global);

// The slot's previous generation (stick/slot_generations.h) goes, state
// first, its picture only with it.
void deletePreviousGeneration(s32 global, char slotLetter);

// Puts the previous generation of the slot at SlotCursor back in its place:
// the slot's state and picture and its generation's change places, as two
// slots are exchanged (so putting back again undoes it), and both
// thumbnails go. Nothing happens without a previous state, or while the
// engine has a request under way.
void putBackPrevious(s32 global);

}  // namespace velmora
