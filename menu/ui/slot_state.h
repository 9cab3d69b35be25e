// What the menu knows about the slots of the set it lists: one line of text
// per slot, the size of its state file, whether it holds one, the highlighted
// slot, and the thumbnails loaded while the menu is open.
#pragma once
#include "menu/core/core_state.h"
#include "menu/ui/image_buffer.h"
#include "platform/types.h"

namespace velmora {

// Nine slots a set; slot i (shown as SLOT i + 1) has letter kSlotLetters[i].
inline constexpr u32 kSlotCount = 9;
inline constexpr char kSlotLetters[] = "udlrcxqts";
static_assert(sizeof(kSlotLetters) == kSlotCount + 1);

// "SLOT%d: <set>_<letter> dd/mm/yyyy hh:mm" and "< %5d KB >", terminators included.
inline constexpr u32 kSlotLineBytes = 50;
inline constexpr u32 kSizeLineBytes = 14;
// "PREVIOUS dd/mm/yyyy hh:mm" and its terminator.
inline constexpr u32 kPreviousLineBytes = 26;

// One thumbnail per slot of both sets: local slot i at i, global slot i at
// kSlotCount + i.
inline constexpr u32 kThumbnailCacheEntries = 2 * kSlotCount;
// The thumbnail index that stands for SlotState::previousThumbnail.
inline constexpr s32 kPreviousThumbnailIndex = static_cast<s32>(kThumbnailCacheEntries);

// What the slot screen shows now, so that a frame redraws only what changed.
// All zero: nothing is shown (a fresh panel, or pixels someone else drew over).
struct SlotScreenShown {
  u8 lines;           // the nine slot lines, the one at `cursor` highlighted
  u8 pane;            // the thumbnail pane, showing `thumbnail`
  u8 sizeBox;         // the size box of `cursor`
  s32 cursor;
  s32 thumbnail;      // the ThumbnailCache entry drawn, or -1 for the plain box
  u8 deleteAsked;     // the size box shows the delete's question
  u8 onPrevious;      // ... with the PREVIOUS line highlighted
};

struct SlotState {
  char slotLines[kSlotCount][kSlotLineBytes];  // SlotLines
  char sizeLines[kSlotCount][kSizeLineBytes];  // SizeLines
  u8 slotPresent[kSlotCount];                  // SlotPresent: the state file opened
  s32 slotCursor;                              // SlotCursor, 0 to 8
  ImageBuffer thumbnailCache[kThumbnailCacheEntries];  // ThumbnailCache
  SlotScreenShown shown;
  // TRIANGLE was pressed once on the slot at SlotCursor: the next press
  // deletes it, any other action takes the question back.
  u8 deleteAsked;
  // Each slot's previous generation (stick/slot_generations.h): whether it
  // has one, its "PREVIOUS <date>" line and its size line.
  u8 previousPresent[kSlotCount];
  char previousLines[kSlotCount][kPreviousLineBytes];
  char previousSizeLines[kSlotCount][kSizeLineBytes];
  // The PREVIOUS line of the slot at SlotCursor is highlighted (RIGHT; LEFT
  // or any move goes back to the slot's own line).
  u8 onPrevious;
  // The thumbnail of a previous generation, and the ThumbnailCache index of
  // the slot it belongs to plus one (0: none).
  ImageBuffer previousThumbnail;
  s32 previousThumbnailOf;
  // The state folder buildSlotPath made or found last; empty until then.
  char madeFolder[kMenuPathBytes];
};

}  // namespace velmora
