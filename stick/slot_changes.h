// Exchanging two slots' files and deleting a slot's, as the memory stick sees
// them: what the menu does for the player, and what the fuzz target of the
// slot folder drives. Compiled into the menu and that target.
#pragma once
#include "platform/kernel.h"
#include "platform/types.h"
#include "stick/exchange_journal.h"
#include "stick/exchange_run.h"
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/slot_recovery.h"

namespace ambervale::slotfiles {

// Exchanges the files of the slots named `slotA` and `slotB` ("ABCD12345_u")
// in `folder`: an exchange cut short is finished first, then a save of
// either slot (its passing names do not move with the exchange); one that
// cannot be stops this one. True when the two slots changed places.
[[gnu::noinline]] inline bool exchangeSlotFiles(const char* folder, const char* slotA, const char* slotB) {
  exchange::Journal journal = {};
  for (u32 i = 0; i < exchange::kSlotNameBytes; ++i) {
    journal.slotA[i] = slotA[i];
    journal.slotB[i] = slotB[i];
    if (slotA[i] == 0 && slotB[i] == 0) break;
  }
  journal.slotA[exchange::kSlotNameBytes - 1] = 0;
  journal.slotB[exchange::kSlotNameBytes - 1] = 0;
  char pathA[kSlotPathBytes];
  char pathB[kSlotPathBytes];
  if (!exchange::isSlotName(journal.slotA) || !exchange::isSlotName(journal.slotB) ||
      !exchange::placePath(folder, journal, exchange::Place::kAState, pathA) ||
      !exchange::placePath(folder, journal, exchange::Place::kBState, pathB) ||
      recoverSlotAndExchange(pathA, false) == SlotRecovery::kStuck || !recoverSlot(pathB, false)) {
    return false;
  }
  // Which of the four files exist; a look that fails stops the exchange.
  constexpr u32 kSlotPlaces = 4;
  return exchange::placesPresent(folder, journal, kSlotPlaces, journal.presence) &&
         exchange::performExchange(folder, journal);
}

// Removes the slot's state, then its picture. An exchange or a save of the
// slot cut short is finished first: the files under the slot's names are
// then its own, and no .old is left to bring the state back after the
// delete. The picture goes only with its state: a state whose remove failed
// keeps it. True when the slot is empty.
[[gnu::noinline]] inline bool deleteSlotFiles(const char* statePath) {
  if (recoverSlotAndExchange(statePath, false) == SlotRecovery::kStuck) return false;
  sceIoRemove(statePath);
  if (findPathSurely(statePath) != Found::kAbsent) return false;
  char picture[kSlotPathBytes];
  if (!slotFilePath(statePath, SlotFile::kPicture, picture)) return false;
  sceIoRemove(picture);
  return findPath(picture) == Found::kAbsent;
}

}  // namespace ambervale::slotfiles
