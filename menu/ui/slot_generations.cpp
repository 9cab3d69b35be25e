// A slot's previous generation as the menu handles it: putting it back in
// the slot's place and deleting it with the slot. Both go through the
// stick's own steps (an exchange's journal, a state before its picture), so
// that a power cut anywhere leaves every state with its own picture.
#include "menu/core/menu_state.h"
#include "menu/ui/drawing.h"
#include "menu/ui/slot_files.h"
#include "menu/ui/slot_paths.h"
#include "menu/ui/slot_state.h"
#include "platform/kernel.h"
#include "stick/exchange_run.h"
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/slot_generations.h"

namespace velmora {
namespace {

namespace slotfiles = ambervale::slotfiles;
namespace exchange = ambervale::exchange;

void forgetPreviousThumbnail(SlotState& state) {
  releaseImage(state.previousThumbnail);
  state.previousThumbnailOf = 0;
}

}  // namespace

void deletePreviousGeneration(s32 global, char slotLetter) {
  const char letter = slotfiles::previousGenerationLetter(slotLetter);
  char path[kMenuPathBytes];
  if (letter == 0 || engineRequestUnderWay() || buildSlotPath(global, path, letter) < 0) return;
  sceIoRemove(path);
  if (slotfiles::findPathSurely(path) != slotfiles::Found::kAbsent) return;
  toScreenshotPath(path);
  sceIoRemove(path);
  forgetPreviousThumbnail(menuState().ui.slots);
}

void putBackPrevious(s32 global) {
  SlotState& state = menuState().ui.slots;
  const s32 cur = state.slotCursor;
  const char letter = slotLetterAt(cur);
  const char previous = slotfiles::previousGenerationLetter(letter);
  if (letter == 0 || previous == 0 || engineRequestUnderWay()) return;
  exchange::Journal journal = {};
  char statePath[kMenuPathBytes];
  if (!slots::slotName(global, letter, journal.slotA) || !slots::slotName(global, previous, journal.slotB) ||
      buildSlotPath(global, statePath, letter) < 0) {
    return;
  }
  const char* folder = menuState().core.stateDir;
  // An exchange or a save of the slot cut short is finished first: its
  // previous generation is then the one the last save kept.
  constexpr u32 kSlotPlaces = 4;
  if (slotfiles::recoverSlotAndExchange(statePath, false) == slotfiles::SlotRecovery::kStuck ||
      !exchange::placesPresent(folder, journal, kSlotPlaces, journal.presence)) {
    return;
  }
  // Nothing to put back without a previous state.
  if ((journal.presence & exchange::bitOf(exchange::Place::kBState)) == 0) return;
  exchange::performExchange(folder, journal);
  // Whichever way it ended, the pictures are read again.
  releaseImage(state.thumbnailCache[(global != 0 ? kSlotCount : 0) + static_cast<u32>(cur)]);
  forgetPreviousThumbnail(state);
}

}  // namespace velmora
