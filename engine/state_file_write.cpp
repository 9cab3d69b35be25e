// Writing a state file so that a failed call or a power cut at any point never
// costs the slot its state, and never pairs a state with another moment's
// picture: the steps of stick/slot_recovery.h, each of which the recovery
// can finish or undo from the files alone.
#include "engine/engine_state.h"
#include "stick/folder_recovery.h"
#include "stick/slot_recovery.h"
#include "engine/state_files.h"
#include "stick/state_checksum.h"
#include "stick/state_image.h"
#include "stick/state_outcome.h"
#include "platform/address.h"
#include "platform/kernel.h"
#include "platform/records.h"

namespace ambervale {
namespace {

using slotfiles::SlotFile;

constexpr s32 kCreateTruncateWrite = platform::kIoWriteOnly | platform::kIoCreate | platform::kIoTruncate;
constexpr SceMode kFileMode = 0x1ff;

bool writeWhole(const char* path, const void* data, u32 length) {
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
bool putNewStateInPlace(const char* statePath) {
  const bool stateAside = slotfiles::moveSlotFile(statePath, SlotFile::kState, SlotFile::kOldState);
  if (slotfiles::findSlotFileSurely(statePath, SlotFile::kState) != slotfiles::Found::kAbsent) return false;
  // No state to step aside: an empty .old says the slot was empty.
  if (!stateAside && !slotfiles::createEmptySlotFile(statePath, SlotFile::kOldState)) return false;
  slotfiles::moveSlotFile(statePath, SlotFile::kPicture, SlotFile::kOldPicture);
  if (slotfiles::findSlotFileSurely(statePath, SlotFile::kPicture) != slotfiles::Found::kAbsent) return false;
  return slotfiles::moveSlotFile(statePath, SlotFile::kNewState, SlotFile::kState);
}

// The outcome, from what the recovery after the steps found: the new state
// is in place exactly when it finished the save.
s32 outcomeAfter(const char* statePath, bool stepsDone) {
  switch (slotfiles::recoverSlotTowards(statePath, false)) {
    case slotfiles::SlotRecovery::kRolledForward: return kOutcomeDone;
    case slotfiles::SlotRecovery::kRolledBack: return kOutcomeWriteFailed;
    case slotfiles::SlotRecovery::kWhole: return stepsDone ? kOutcomeDone : kOutcomeWriteFailed;
    case slotfiles::SlotRecovery::kStuck: break;
  }
  // Left for the next recovery: the save stands once .new is gone.
  return stepsDone && slotfiles::findSlotFileSurely(statePath, SlotFile::kNewState) == slotfiles::Found::kAbsent
             ? kOutcomeDone
             : kOutcomeWriteFailed;
}

}  // namespace

s32 writeImageToStateFile() {
  EngineState& state = engineState();
  const char* statePath = state.statePath;
  const auto* header = platform::toPointer<const StateImage>(kSnapshotArea);
  const u32 length = imageLength(*header);
  char newState[slotfiles::kSlotPathBytes];
  if (length == 0 || !slotfiles::slotFilePath(statePath, SlotFile::kNewState, newState)) {
    slotfiles::recoverSlot(statePath, false);
    return kOutcomeWriteFailed;
  }
  // Last of all the header's words: it covers every other one.
  stampChecksum(*platform::toPointer<StateImage>(kSnapshotArea));
  // An exchange or an earlier save of this slot cut short is finished first;
  // the menu's picture of this save stays. A slot that cannot be made whole
  // now is not written into: the next save, the fault gone, finds it whole.
  if (slotfiles::recoverSlotAndExchange(statePath, true) == slotfiles::SlotRecovery::kStuck) {
    slotfiles::removeIfPresent(statePath, SlotFile::kNewPicture);
    return kOutcomeWriteFailed;
  }
  if (!writeWhole(newState, header, length)) return outcomeAfter(statePath, false);
  // Steps 5 to 7 are the recovery's; a failure there leaves a point the next
  // recovery finishes.
  return outcomeAfter(statePath, putNewStateInPlace(statePath));
}

}  // namespace ambervale
