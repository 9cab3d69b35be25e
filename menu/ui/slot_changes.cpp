// Exchanging and deleting slots: the state file, its screenshot and its
// cached thumbnail always go together, whatever call fails and wherever the
// power is cut (stick/slot_changes.h).
#include "stick/exchange_journal.h"
#include "stick/slot_changes.h"
#include "stick/slot_files.h"
#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_paths.h"
#include "menu/ui/slot_state.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace velmora {
namespace {

u32 setBase(s32 global) { return global != 0 ? kSlotCount : 0; }

}  // namespace

void swapSlots(s32 global, s32 otherSlot) {
  SlotState& state = menuState().ui.slots;
  const s32 cur = state.slotCursor;
  const char curLetter = slotLetterAt(cur);
  const char otherLetter = slotLetterAt(otherSlot);
  if (curLetter == 0 || otherLetter == 0 || cur == otherSlot || engineRequestUnderWay()) return;

  char slotA[ambervale::exchange::kSlotNameBytes];
  char slotB[ambervale::exchange::kSlotNameBytes];
  char statePath[kMenuPathBytes];
  // buildSlotPath also makes sure the folder is there.
  if (!slots::slotName(global, curLetter, slotA) || !slots::slotName(global, otherLetter, slotB) ||
      buildSlotPath(global, statePath, curLetter) < 0 ||
      !ambervale::slotfiles::exchangeSlotFiles(menuState().core.stateDir, slotA, slotB)) {
    return;
  }
  // The thumbnails follow their screenshots.
  ImageBuffer* cache = state.thumbnailCache + setBase(global);
  const ImageBuffer held = cache[cur];
  cache[cur] = cache[otherSlot];
  cache[otherSlot] = held;
}

void deleteSlot(s32 global) {
  SlotState& state = menuState().ui.slots;
  const s32 cur = state.slotCursor;
  const char letter = slotLetterAt(cur);
  if (letter == 0 || engineRequestUnderWay()) return;
  char path[kMenuPathBytes];
  if (buildSlotPath(global, path, letter) == 0 && !ambervale::slotfiles::deleteSlotFiles(path)) {
    // Its picture is still its own.
    if (ambervale::slotfiles::findPath(path) != ambervale::slotfiles::Found::kAbsent) return;
  }
  releaseImage(state.thumbnailCache[setBase(global) + static_cast<u32>(cur)]);
  deletePreviousGeneration(global, letter);
}

}  // namespace velmora
