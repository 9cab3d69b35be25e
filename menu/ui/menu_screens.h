// The in-game menu: the mode screen and the slot screen over the game's frame
// buffer (DrawTarget), run by the menu core while the game is frozen.
#pragma once
#include "menu/ui/image_buffer.h"
#include "platform/types.h"

namespace velmora {

// Runs the menu until the user leaves it, then restores the game's image.
// When a slot was chosen it stores its slot letter, the global flag (1 for
// the global set) and the load flag (1 to load); otherwise all three stay as
// they were, so a caller presets the letter to one that names no slot.
void runMenu(s8* slotLetter, s32* global, s32* load);

// What a screen tells runMenu when it ends.
inline constexpr s32 kModeChosen = 0;   // runModeScreen: MenuMode holds the choice
inline constexpr s32 kBackToModes = 0;  // runSlotScreen: back to the mode screen
inline constexpr s32 kLeaveMenu = 1;    // either: close the menu
inline constexpr s32 kUndoLoadChosen = 2;  // runModeScreen: load the moment before the last load

// The mode screen: the four modes in the order of ModeOrder (and "UNDO LAST
// LOAD" when the moment before the last load is kept), the key help, the
// battery and the GameId. kModeChosen with MenuMode set, kUndoLoadChosen, or
// kLeaveMenu (back, HOME, reset or standby). The order is written to its file
// when it changed.
s32 runModeScreen();

// The slot screen of MenuMode's set: the nine slots, the highlighted one's
// size and thumbnail. kLeaveMenu when a slot was chosen (stored through the
// three pointers as runMenu says), on HOME, reset or standby; kBackToModes on
// back, with SlotCursor at the first slot again.
s32 runSlotScreen(s8* slotLetter, s32* global, s32* load);

// The panel of the mode screen with its key help; it clears the mode lines.
void drawKeyHelp();
// The mode lines with the one at `highlighted` marked, the battery line and
// the game line.
void drawModeScreen(s32 highlighted);
// The panel of the slot screen and the mode's name; it clears the slot lines.
void drawSlotHeader();
// The slot lines with SlotCursor's marked, the thumbnail pane showing
// ThumbnailCache[thumbnailIndex] (a plain box for an empty entry or one still
// loading), and the size box of SlotCursor: each only when it is not on the
// screen as it should be already.
void drawSlotScreen(s32 thumbnailIndex);
// Whatever drew over the slot screen: its next drawSlotScreen draws it whole.
void forgetSlotScreen();
// A ThumbnailCache entry that holds its whole picture (not empty, not loading).
bool thumbnailReady(const ImageBuffer& entry);

// Once a frame on the slot screen: the next step of the thumbnail load under
// way, and when there is none (left) the start of the load of the thumbnail
// of the slot at SlotCursor when it has none (loadCursorThumbnail's work, spread over
// frames). A load that ends after the cursor moved on is kept for its slot.
void stepSlotThumbnails(s32 global);
// Stops a thumbnail load under way and releases its half-made thumbnail, so
// that its slot loads it again when the cursor comes back.
void cancelSlotThumbnail();

// Loads the thumbnail of the slot at SlotCursor of a set into ThumbnailCache,
// whole, unless it is there already or the slot has no state file. A slot whose
// thumbnail could not be given memory stays without one (and is tried again
// at its next visit).
void loadCursorThumbnail(s32 global);

// The name of a MenuMode ("LOCAL SAVE MODE" ...); the mode's low two bits count.
const char* modeName(s32 mode);

// Polls the controller every 10 ms until none of the menu's buttons is held,
// so the press that closed a screen reaches neither the next screen nor the game.
void waitButtonsReleased();

}  // namespace velmora
