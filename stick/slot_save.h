// A save's file steps: the new state is written beside the slot's files and
// put in place by renames (stick/slot_recovery.h lists the steps), so that a
// failed call, a wrong answer or a power cut at any point never costs the
// slot its state, and never pairs a state with another moment's picture.
// Compiled into the engine, which saves, and into the fuzz target of the
// slot folder.
#pragma once
#include "platform/kernel.h"
#include "platform/records.h"
#include "platform/types.h"
#include "stick/folder_recovery.h"
#include "stick/slot_files.h"
#include "stick/slot_recovery.h"
#include "stick/state_outcome.h"

namespace ambervale::slotfiles {

inline bool writeWholeFile(const char* path, const void* data, u32 length) {
  constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
  constexpr SceMode kFileMode = 0x1ff;
  const SceUID fd = sceIoOpen(path, kCreateTruncateWrite, kFileMode);
  if (fd <= 0) return false;
  const s32 written = sceIoWrite(fd, data, length);
  const s32 closed = sceIoClose(fd);
  return written >= 0 && static_cast<u32>(written) == length && closed >= 0;
}

// Steps 2 to 4: true once the new state holds the slot's name. Steps 2 and
// 3 are judged by a look at the name they free, whatever the rename
// answered: an old state or picture left under the slot's name would sit
// beside the new one (or under it, for the picture).
inline bool putNewStateInPlace(const char* statePath) {
  const bool stateAside = moveSlotFile(statePath, SlotFile::kState, SlotFile::kOldState);
  if (findSlotFileSurely(statePath, SlotFile::kState) != Found::kAbsent) return false;
  // No state to step aside: an empty .old says the slot was empty.
  if (!stateAside && !createEmptySlotFile(statePath, SlotFile::kOldState)) return false;
  moveSlotFile(statePath, SlotFile::kPicture, SlotFile::kOldPicture);
  if (findSlotFileSurely(statePath, SlotFile::kPicture) != Found::kAbsent) return false;
  return moveSlotFile(statePath, SlotFile::kNewState, SlotFile::kState);
}

// The outcome, from what the recovery after the steps found: the new state
// is in place exactly when it finished the save.
inline s32 outcomeAfterSave(const char* statePath, bool stepsDone) {
  switch (recoverSlotTowards(statePath, false)) {
    case SlotRecovery::kRolledForward: return kOutcomeDone;
    case SlotRecovery::kRolledBack: return kOutcomeWriteFailed;
    case SlotRecovery::kWhole: return stepsDone ? kOutcomeDone : kOutcomeWriteFailed;
    case SlotRecovery::kStuck: break;
  }
  // Left for the next recovery: the save stands once .new is gone.
  return stepsDone && findSlotFileSurely(statePath, SlotFile::kNewState) == Found::kAbsent ? kOutcomeDone
                                                                                          : kOutcomeWriteFailed;
}

// Saves `length` bytes at `image` as the state of the slot of `statePath`,
// with the picture the menu left as .bmn. kOutcomeDone once the new state
// is in place (what is left of steps 5 to 7 then goes with the next
// recovery), kOutcomeWriteFailed when the slot keeps its previous state and
// picture. An exchange or an earlier save of the slot cut short is finished
// first; a slot that cannot be made whole now is not written into: the next
// save, the fault gone, finds it whole.
inline s32 saveSlotState(const char* statePath, const void* image, u32 length) {
  char newState[kSlotPathBytes];
  if (length == 0 || !slotFilePath(statePath, SlotFile::kNewState, newState)) {
    recoverSlot(statePath, false);
    return kOutcomeWriteFailed;
  }
  if (recoverSlotAndExchange(statePath, true) == SlotRecovery::kStuck) {
    removeIfPresent(statePath, SlotFile::kNewPicture);
    return kOutcomeWriteFailed;
  }
  if (!writeWholeFile(newState, image, length)) return outcomeAfterSave(statePath, false);
  return outcomeAfterSave(statePath, putNewStateInPlace(statePath));
}

}  // namespace ambervale::slotfiles
