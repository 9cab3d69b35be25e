// Exchanging and deleting slots: the state file, its screenshot and its
// cached thumbnail always go together, whatever call fails and wherever the
// power is cut (stick/exchange_run.h).
#include "stick/exchange_run.h"
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/slot_recovery.h"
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

  namespace exchange = ambervale::exchange;
  exchange::Journal journal = {};
  char statePath[kMenuPathBytes];
  // buildSlotPath also makes sure the folder is there.
  if (!slots::slotName(global, curLetter, journal.slotA) || !slots::slotName(global, otherLetter, journal.slotB) ||
      buildSlotPath(global, statePath, curLetter) < 0) {
    return;
  }
  const char* folder = menuState().core.stateDir;
  // An exchange cut short before is finished first, then a save of either
  // slot (its passing names do not move with the exchange); one that cannot
  // be stops this one.
  char otherPath[kMenuPathBytes];
  if (buildSlotPath(global, otherPath, otherLetter) < 0 ||
      ambervale::slotfiles::recoverSlotAndExchange(statePath, false) == ambervale::slotfiles::SlotRecovery::kStuck ||
      !ambervale::slotfiles::recoverSlot(otherPath, false)) {
    return;
  }
  // Which of the four files exist; a look that fails stops the exchange.
  constexpr u32 kSlotPlaces = 4;
  if (!exchange::placesPresent(folder, journal, kSlotPlaces, journal.presence) ||
      !exchange::performExchange(folder, journal)) {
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
  if (buildSlotPath(global, path, letter) == 0) {
    // An exchange or a save of the slot cut short is finished first: the
    // files under the slot's names are then its own, and no .old is left to
    // bring the state back after the delete.
    namespace slotfiles = ambervale::slotfiles;
    if (slotfiles::recoverSlotAndExchange(path, false) == slotfiles::SlotRecovery::kStuck) return;
    // The picture goes only with its state: a state whose remove failed
    // keeps it.
    sceIoRemove(path);
    if (slotfiles::findPathSurely(path) != slotfiles::Found::kAbsent) return;
    toScreenshotPath(path);
    sceIoRemove(path);
  }
  releaseImage(state.thumbnailCache[setBase(global) + static_cast<u32>(cur)]);
  deletePreviousGeneration(global, letter);
}

}  // namespace velmora
